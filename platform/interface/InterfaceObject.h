#pragma once

#include <memory>
#include <string>

namespace core {
class Value;
}

namespace ui {

class Control;
class View;

// What an interface file may connect to an object it creates or is given as its owner.
struct Outlet {
    std::shared_ptr<View> view;
    std::shared_ptr<class InterfaceObject> object;
};

// An object that an interface file can create and wire up: outlets are set by name, actions
// are invoked by name, and it is told when the whole file has been loaded.
class InterfaceObject {
public:
    virtual ~InterfaceObject() = default;
    // Returns false for an outlet the object does not have.
    virtual bool setOutlet(const std::string& /*name*/, const Outlet& /*value*/) { return false; }
    // Returns false for an action the object does not have.
    virtual bool performAction(const std::string& /*name*/, Control& /*sender*/) { return false; }
    virtual bool hasAction(const std::string& /*name*/) const { return false; }
    virtual void awakeFromNib() {}
    // The object's entry in the file, for settings of its own beyond "id" and "class".
    virtual void configure(const core::Value& /*entry*/) {}
};

} // namespace ui
