#pragma once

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
    // Makes the application present every URL it hands over this way.
    static void install(bool desktopHandOff);
    static void present(const ui::URLHandOff& handOff, bool desktopHandOff);
};

} // namespace host
