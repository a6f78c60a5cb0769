#pragma once

#include <string>

namespace core {
class Value;
}
namespace ui {
class View;
}

namespace host {

// The view tree as JSON, for scenarios and tests: every window (bottom first) and view with its
// class name, frame in screen coordinates, tag, hidden flag, alpha, text (labels and buttons)
// and children.
class ViewDump {
public:
    static core::Value describe(const ui::View& view);
    static std::string dumpAllWindows();
};

} // namespace host
