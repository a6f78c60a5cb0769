/*
 * Turns a GDK key press into typed text and passes it to the application: shortcuts type nothing,
 * BackSpace and the Enter keys become control characters, and other keys type their character as
 * UTF-8 when it is printable.
 */
#include "platform/host/KeyInput.h"

#include "platform/ui/Application.h"

#include <gdk/gdk.h>

namespace host {

std::optional<std::string> KeyInput::textForKeyPress(unsigned keyval, unsigned modifiers,
                                                     std::uint32_t unicode) {
    // Shift is not in the mask, so capitals and shifted symbols still type.
    if (modifiers & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK))
        return std::nullopt;
    switch (keyval) {
    case GDK_KEY_BackSpace:
        return "\b";
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return "\n";
    default:
        break;
    }
    // Control characters (Escape, Tab, Delete among them) and what is not a character at all.
    if (unicode < 0x20 || unicode == 0x7f || (unicode >= 0x80 && unicode < 0xa0) || unicode > 0x10ffff ||
        (unicode >= 0xd800 && unicode <= 0xdfff))
        return std::nullopt;
    // g_unichar_to_utf8 writes at most six bytes and returns the count; for example 0xE9 gives two
    // bytes.
    char utf8[8] = {};
    const int length = g_unichar_to_utf8(unicode, utf8);
    return std::string(utf8, static_cast<std::size_t>(length));
}

bool KeyInput::deliverKeyPress(unsigned keyval, unsigned modifiers, std::uint32_t unicode) {
    auto text = textForKeyPress(keyval, modifiers, unicode);
    if (!text)
        return false;
    ui::Application::shared().typeText(*text);
    return true;
}

} // namespace host
