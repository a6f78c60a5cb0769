/*
 * Builds views and objects from a JSON interface description. A process-wide registry maps class
 * names to factories: five view classes come registered, and callers can add or replace entries. A
 * Loader works in phases. It creates each item under "objects", recursing through "subviews" and
 * recording items that have an "id". Then it applies the "connections" between recorded ids,
 * attaches each recorded action to its target, and finally calls awakeFromNib on every created
 * object. The first failure ends the load with an error in InterfaceLoaderErrorDomain: -1 for bad
 * content, -2 for invalid JSON, -3 when the named file is not in the bundle.
 */
#include "platform/interface/InterfaceLoader.h"

#include "platform/controls/Button.h"
#include "platform/controls/ImageView.h"
#include "platform/controls/Label.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Window.h"
#include "json/CJSONDeserializer.h"

#include <cstdio>

namespace ui {

namespace {

constexpr const char* kErrorDomain = "InterfaceLoaderErrorDomain";

// Registering a name again replaces its factory, even for a built-in view name. Object classes are
// searched first, so an object class hides a view class of the same name.
struct Registry {
    std::map<std::string, InterfaceLoader::ObjectFactory> objects;
    std::map<std::string, InterfaceLoader::ViewFactory> views{
        {"View", [] { return View::create(); }},
        {"Window", [] { return Window::create({}); }},
        {"Button", [] { return Button::create(); }},
        {"Label", [] { return Label::create(); }},
        {"ImageView", [] { return ImageView::create(gfx::Rect()); }},
    };
};

// Allocated once and never destroyed, so it stays usable during static destruction.
Registry& registry() {
    static Registry* r = new Registry();
    return *r;
}

// Accepts [r, g, b] or [r, g, b, a] numbers, "clear", "#rrggbb" or "#rrggbbaa". "#ff800080" gives
// (1, 128/255, 0, 128/255). Anything else gives nullopt, and the caller then leaves that property
// unchanged.
std::optional<gfx::Color> parseColor(const core::Value& value) {
    if (value.isArray() && (value.array().size() == 3 || value.array().size() == 4)) {
        const auto& a = value.array();
        return gfx::Color(a[0].number(), a[1].number(), a[2].number(), a.size() == 4 ? a[3].number() : 1.0);
    }
    if (value.isString()) {
        std::string text = value.utf8();
        if (text == "clear")
            return gfx::Color::clear();
        unsigned r = 0, g = 0, b = 0, a = 255;
        if (text.size() == 7 && std::sscanf(text.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3)
            return gfx::Color(r / 255.0, g / 255.0, b / 255.0, 1);
        if (text.size() == 9 && std::sscanf(text.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4)
            return gfx::Color(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
    }
    return std::nullopt;
}

// Needs exactly four numbers: [x, y, width, height].
std::optional<gfx::Rect> parseRect(const core::Value& value) {
    if (!value.isArray() || value.array().size() != 4)
        return std::nullopt;
    const auto& a = value.array();
    return gfx::Rect(a[0].number(), a[1].number(), a[2].number(), a[3].number());
}

class Loader {
public:
    Loader(std::shared_ptr<InterfaceObject> owner, core::Error* error)
        : m_owner(std::move(owner)), m_error(error) {
        // The owner is recorded under the id "owner" so that connections and actions can name it.
        // The default action target is also "owner".
        if (m_owner)
            m_result.objects["owner"] = Outlet{nullptr, m_owner};
    }

    std::optional<InterfaceLoader::Result> run(const core::Value& root) {
        if (!root.isDictionary())
            return fail("The interface file is not a JSON object.");
        // Top-level items are created in file order and kept in that order in `topLevel`.
        for (const auto& item : root["objects"].array()) {
            auto outlet = makeObject(item);
            if (!outlet)
                return std::nullopt;
            m_result.topLevel.push_back(*outlet);
        }
        for (const auto& connection : root["connections"].array()) {
            std::string from = connection["from"].utf8();
            std::string name = connection["outlet"].utf8();
            std::string to = connection["to"].utf8();
            // Both ends must be ids already recorded by makeObject, or "owner".
            auto source = m_result.objects.find(from);
            auto target = m_result.objects.find(to);
            if (source == m_result.objects.end() || target == m_result.objects.end())
                return fail("A connection names an unknown object (" + from + " -> " + to + ").");
            if (!connect(source->second, name, target->second))
                return fail("The object '" + from + "' has no outlet named '" + name + "'.");
        }
        // Actions are resolved only after every object exists, so a target may appear later in the
        // file than the control. The target must be an object, not a plain view.
        for (auto& [view, action, targetId] : m_actions) {
            auto target = m_result.objects.find(targetId);
            if (target == m_result.objects.end() || !target->second.object)
                return fail("An action names an unknown target '" + targetId + "'.");
            auto object = target->second.object;
            if (!object->hasAction(action))
                return fail("The object '" + targetId + "' has no action named '" + action + "'.");
            // The control holds only a weak reference to its target; after the target is gone, a
            // tap does nothing.
            std::weak_ptr<InterfaceObject> weakTarget = object;
            std::string actionName = action;
            view->addAction(Control::TouchUpInside, [weakTarget, actionName](Control& sender) {
                if (auto t = weakTarget.lock())
                    t->performAction(actionName, sender);
            });
        }
        // Everything is connected: objects may now look at their outlets.
        for (auto& outlet : m_created) {
            // m_created holds items in the order they were finished, so subviews come before the
            // view that contains them. Only objects, not views, get awakeFromNib.
            if (outlet.object)
                outlet.object->awakeFromNib();
        }
        return std::move(m_result);
    }

private:
    // Returns nullopt so that callers returning an optional can write `return fail(...)`. The
    // error is written only when the caller passed one.
    std::nullopt_t fail(const std::string& message) {
        if (m_error)
            *m_error = core::Error(kErrorDomain, -1, message);
        return std::nullopt;
    }

    // An object source sets the outlet by name. A plain view accepts only "subview", which adds
    // the target view; any other case fails.
    bool connect(const Outlet& source, const std::string& name, const Outlet& target) {
        if (source.object)
            return source.object->setOutlet(name, target);
        if (source.view && target.view && name == "subview") {
            source.view->addSubview(target.view);
            return true;
        }
        return false;
    }

    std::optional<Outlet> makeObject(const core::Value& item) {
        // Each level of nesting raises the depth by one: a top-level item is at depth 1, and an
        // item deeper than 64 levels fails the load.
        if (++m_depth > 64)
            return fail("The interface file nests views too deeply.");
        std::string className = item["class"].utf8();
        Outlet outlet;
        auto& reg = registry();
        // Object classes get the raw item to read their own settings.
        if (auto it = reg.objects.find(className); it != reg.objects.end()) {
            outlet.object = it->second();
            outlet.object->configure(item);
        } else if (auto vit = reg.views.find(className); vit != reg.views.end()) {
            outlet.view = vit->second();
            if (!configureView(*outlet.view, item))
                return std::nullopt;
            for (const auto& child : item["subviews"].array()) {
                auto sub = makeObject(child);
                if (!sub)
                    return std::nullopt;
                // Every entry under "subviews" must create a view, not an object.
                if (!sub->view)
                    return fail("A subview of '" + className + "' is not a view.");
                outlet.view->addSubview(sub->view);
            }
        } else {
            return fail("The interface file names an unknown class '" + className + "'.");
        }
        --m_depth;
        // Only items with a string id can be named by connections. With a duplicate id, the later
        // item replaces the earlier one in the map.
        if (item["id"].isString())
            m_result.objects[item["id"].utf8()] = outlet;
        // Items without an id are recorded here as well, so they still get awakeFromNib.
        m_created.push_back(outlet);
        return outlet;
    }

    // Applies only the keys that are present with the right type; other properties keep the view's
    // defaults. Returns false only when an action is given for a view that is not a control.
    bool configureView(View& view, const core::Value& item) {
        if (auto frame = parseRect(item["frame"]))
            view.setFrame(*frame);
        if (item["tag"].isNumeric())
            view.setTag(static_cast<int>(item["tag"].number()));
        if (auto color = parseColor(item["backgroundColor"]))
            view.setBackgroundColor(*color);
        if (item["hidden"].isBoolean())
            view.setHidden(item["hidden"].boolean());
        if (item["alpha"].isNumeric())
            view.setAlpha(item["alpha"].number());
        if (item["userInteractionEnabled"].isBoolean())
            view.setUserInteractionEnabled(item["userInteractionEnabled"].boolean());
        if (item["autoresizingMask"].isNumeric())
            view.setAutoresizingMask(static_cast<unsigned>(item["autoresizingMask"].number()));
        std::optional<gfx::Font> font;
        // A font is given as [name, size] and applies to both labels and buttons.
        if (item["font"].isArray() && item["font"].array().size() == 2)
            font = gfx::Font::named(item["font"][0].utf8(), item["font"][1].number());
        if (auto* label = dynamic_cast<Label*>(&view)) {
            // The label text is set from "text" on every path, unlike the other keys.
            label->setText(item["text"].utf8());
            if (font)
                label->setFont(*font);
            if (auto color = parseColor(item["textColor"]))
                label->setTextColor(*color);
            // Alignments other than "center" and "right" leave the label's alignment as it was.
            if (item["alignment"].utf8() == "center")
                label->setTextAlignment(gfx::TextAlignment::Center);
            else if (item["alignment"].utf8() == "right")
                label->setTextAlignment(gfx::TextAlignment::Right);
            if (item["lines"].isNumeric())
                label->setNumberOfLines(static_cast<int>(item["lines"].number()));
        }
        if (auto* button = dynamic_cast<Button*>(&view)) {
            button->setTitle(item["title"].utf8());
            if (font)
                button->setFont(*font);
            if (auto color = parseColor(item["titleColor"]))
                button->setTitleColor(*color);
            // Face colours are applied only when both the top and the bottom colour parse.
            if (auto top = parseColor(item["faceTop"]), bottom = parseColor(item["faceBottom"]);
                top && bottom)
                button->setFaceColors(*top, *bottom);
            if (auto top = parseColor(item["pressedFaceTop"]), bottom = parseColor(item["pressedFaceBottom"]);
                top && bottom)
                button->setFaceColors(*top, *bottom, Button::State::Highlighted);
            if (auto color = parseColor(item["pressedTitleColor"]))
                button->setTitleColor(*color, Button::State::Highlighted);
            if (item["cornerRadius"].isNumeric())
                button->setCornerRadius(item["cornerRadius"].number());
            // The border width defaults to 1 when "borderWidth" is not a number.
            if (auto color = parseColor(item["borderColor"]))
                button->setBorder(*color,
                                  item["borderWidth"].isNumeric() ? item["borderWidth"].number() : 1.0);
        }
        if (item["action"].isString()) {
            auto* control = dynamic_cast<Control*>(&view);
            if (!control) {
                fail("Only controls can have actions.");
                return false;
            }
            std::string target = item["target"].isString() ? item["target"].utf8() : "owner";
            // The control is kept through a shared pointer until run() attaches its TouchUpInside
            // action.
            m_actions.emplace_back(std::static_pointer_cast<Control>(control->shared_from_this()),
                                   item["action"].utf8(), target);
        }
        return true;
    }

    std::shared_ptr<InterfaceObject> m_owner;
    core::Error* m_error;
    InterfaceLoader::Result m_result;
    std::vector<Outlet> m_created;
    std::vector<std::tuple<std::shared_ptr<Control>, std::string, std::string>> m_actions;
    int m_depth = 0;
};

} // namespace

void InterfaceLoader::registerObjectClass(const std::string& name, ObjectFactory factory) {
    registry().objects[name] = std::move(factory);
}

void InterfaceLoader::registerViewClass(const std::string& name, ViewFactory factory) {
    registry().views[name] = std::move(factory);
}

std::optional<InterfaceLoader::Result> InterfaceLoader::loadFromText(const std::string& text,
                                                                     std::shared_ptr<InterfaceObject> owner,
                                                                     core::Error* error) {
    core::Error parseError;
    // Any JSON parse failure returns code -2, with the parser's description when it has one.
    auto root = CJSONDeserializer::deserializer()->deserialize(core::Data::fromString(text), &parseError);
    if (!root) {
        if (error)
            *error =
                core::Error(kErrorDomain, -2,
                            "The interface file is not valid JSON: " + parseError.description.value_or(""));
        return std::nullopt;
    }
    return Loader(std::move(owner), error).run(*root);
}

std::optional<InterfaceLoader::Result>
InterfaceLoader::load(const std::string& name, std::shared_ptr<InterfaceObject> owner, core::Error* error) {
    // Looks for `name` with the extension "ui.json". A missing resource and an unreadable file
    // both give code -3.
    auto path = core::Bundle::main().pathForResource(name, "ui.json");
    std::optional<core::Data> data;
    if (path)
        data = core::FileSystem::readFile(*path);
    if (!data) {
        if (error)
            *error = core::Error(kErrorDomain, -3, "The interface file '" + name + "' is not in the bundle.");
        return std::nullopt;
    }
    return loadFromText(data->toString(), std::move(owner), error);
}

} // namespace ui
