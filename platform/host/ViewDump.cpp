/*
 * Turns the view tree into a core::Value tree: each view becomes a dictionary whose children are
 * described first, recursively. dumpAllWindows wraps every window's description, together with the
 * status bar flag, in a root object and serialises it to UTF-8 JSON.
 */
#include "platform/host/ViewDump.h"

#include "json/CJSONSerializer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace host {

namespace {

gfx::Rect screenFrame(const ui::View& view) {
    // Converts the bounds into window coordinates (a null target view) and then applies the
    // window's transform, which gives screen coordinates. A view outside any window reports its
    // own frame.
    gfx::Rect inWindow = view.convertRectToView(view.bounds(), nullptr);
    if (auto window = view.window())
        return window->transformToSuperview().apply(inWindow);
    return view.frame();
}

// Encodes a rectangle as the array [x, y, width, height].
core::Value rectValue(const gfx::Rect& r) {
    return core::Value(core::Value::Array{core::Value(r.x), core::Value(r.y), core::Value(r.width),
                                          core::Value(r.height)});
}

} // namespace

core::Value ViewDump::describe(const ui::View& view) {
    core::Value::Array children;
    for (const auto& child : view.subviews())
        children.push_back(describe(*child));
    std::vector<core::Dictionary::Entry> entries{
        {core::String(u"class"), core::Value::fromUtf8(view.className())},
        {core::String(u"frame"), rectValue(screenFrame(view))},
        {core::String(u"tag"), core::Value(view.tag())},
        {core::String(u"hidden"), core::Value::boolean(view.isHidden())},
        {core::String(u"alpha"), core::Value(view.alpha())},
        {core::String(u"children"), core::Value(std::move(children))},
    };
    // The "text" key appears only when the view has accessibility text.
    if (auto text = view.accessibilityText())
        entries.emplace_back(core::String(u"text"), core::Value::fromUtf8(*text));
    return core::Value(core::Dictionary::fromPairs(std::move(entries)));
}

std::string ViewDump::dumpAllWindows() {
    core::Value::Array windows;
    // Windows are listed in the order that Application::windows() returns them.
    for (const auto& window : ui::Application::shared().windows())
        windows.push_back(describe(*window));
    core::Value root(core::Dictionary::fromPairs({
        {core::String(u"windows"), core::Value(std::move(windows))},
        {core::String(u"statusBarHidden"), core::Value::boolean(ui::Application::shared().isStatusBarHidden())},
    }));
    return CJSONSerializer::serializer()->serializeObjectAsUtf8(root);
}

} // namespace host
