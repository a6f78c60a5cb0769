#pragma once

#include <functional>
#include <string>

namespace ui {
class URLHandOff;
}

namespace host {

// Shows the user what became of a URL the application handed over, as the phone would: a call
// confirmation for a number (then the in-call screen), a short notice naming the application
// otherwise. With desktop hand-off on (the window front end's --open-urls), web and mail URLs
// also go to the desktop's default handler.
class URLPresenter {
public:
    // Hands a URL to the desktop.
    using DesktopOpener = std::function<void(const std::string& url)>;

    // Makes the application present every URL it hands over this way; web and mail URLs also go
    // to `desktopOpener` when there is one.
    static void install(DesktopOpener desktopOpener = {});
    static void present(const ui::URLHandOff& handOff, const DesktopOpener& desktopOpener);
    // The desktop's default handler for the URL's scheme, through GIO; a failure is logged.
    static void openOnDesktop(const std::string& url);
};

} // namespace host
