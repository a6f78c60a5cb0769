#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// Physical key presses from the window front end (and so from the browser one, which runs on the
// same GTK path), turned into typing for the key window's first responder: printable characters
// as their UTF-8 text, BackSpace as "\b", Return and Enter as "\n" (a text field's return key).
// Escape, Tab, Delete, keys without a character and shortcuts with Control or Alt type nothing.
class KeyInput {
public:
    // The text a key press types, or nullopt when it types nothing. `unicode` is the key's
    // character as GDK maps it (0 when it has none), `modifiers` GDK's modifier mask.
    static std::optional<std::string> textForKeyPress(unsigned keyval, unsigned modifiers,
                                                      std::uint32_t unicode);
    // Types the key press into the application; answers whether it typed anything.
    static bool deliverKeyPress(unsigned keyval, unsigned modifiers, std::uint32_t unicode);
};

} // namespace host
