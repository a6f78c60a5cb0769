#pragma once

#include "platform/foundation/Error.h"
#include "platform/interface/InterfaceObject.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {
class Value;
}

namespace ui {

// Loads an interface file: a JSON description of objects (views, controllers, delegates),
// their properties, outlets and button actions. Files live in the bundle's resources as
// "<name>.ui.json". Format (see docs/interface-files.md):
//
//   { "objects": [ {"id": "...", "class": "...", ...properties..., "subviews": [...]} ],
//     "connections": [ {"from": "id", "outlet": "name", "to": "id"} ] }
//
// The id "owner" is the object the caller passes in. Views may carry "action" and "target"
// (default target: the owner) to connect their touch-up-inside event.
class InterfaceLoader {
public:
    using ObjectFactory = std::function<std::shared_ptr<InterfaceObject>()>;
    using ViewFactory = std::function<std::shared_ptr<View>()>;

    // Classes an interface file may name; the plain view classes of this module are built in.
    static void registerObjectClass(const std::string& name, ObjectFactory factory);
    static void registerViewClass(const std::string& name, ViewFactory factory);

    struct Result {
        std::map<std::string, Outlet> objects; // by id
        std::vector<Outlet> topLevel;          // in file order
    };

    // Loads from the bundle (`name` without extension); an error says what is wrong.
    static std::optional<Result> load(const std::string& name, std::shared_ptr<InterfaceObject> owner,
                                      core::Error* error = nullptr);
    static std::optional<Result> loadFromText(const std::string& text, std::shared_ptr<InterfaceObject> owner,
                                              core::Error* error = nullptr);
};

} // namespace ui
