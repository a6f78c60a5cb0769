/*
 * Decides what the user sees for each URL the application hands over. A refused hand-off shows
 * nothing. A tel URL asks for a call confirmation. Any other URL shows a SystemNotice and, when an
 * opener is installed and the scheme is http, https or mailto, also goes to that opener.
 * openOnDesktop is one such opener; it launches the URL asynchronously through GIO.
 */
#include "platform/host/URLPresenter.h"

#include "platform/foundation/Log.h"
#include "platform/host/CallConfirmation.h"
#include "platform/host/SystemNotice.h"
#include "platform/ui/Application.h"
#include "platform/ui/URLHandOff.h"

#include <gio/gio.h>

namespace host {

namespace {

// Completion of the GIO launch. `data` is the copy made in openOnDesktop and is freed here on
// every path. A failure without a GError is logged as "no handler".
void launchedOnDesktop(GObject* /*source*/, GAsyncResult* result, gpointer data) {
    char* url = static_cast<char*>(data);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        core::Log::write(std::string("The desktop could not open URL ") + url + ": " +
                         (error ? error->message : "no handler") + ".");
    }
    if (error)
        g_error_free(error);
    g_free(url);
}

// Only what a browser or mail program opens safely goes to the desktop: a click answer is
// network input.
bool goesToDesktop(const ui::URLHandOff& handOff) {
    const auto& scheme = handOff.scheme();
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

} // namespace

void URLPresenter::install(DesktopOpener desktopOpener) {
    // The opener is captured by value, so it lives as long as the installed presenter.
    ui::Application::shared().setURLPresenter(
        [desktopOpener](const ui::URLHandOff& handOff) { present(handOff, desktopOpener); });
}

void URLPresenter::openOnDesktop(const std::string& url) {
    // The URL is duplicated because the caller's string may be gone when the completion runs.
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, launchedOnDesktop,
                                            g_strdup(url.c_str()));
}

void URLPresenter::present(const ui::URLHandOff& handOff, const DesktopOpener& desktopOpener) {
    // A refused hand-off gets no notice and is not passed to the opener.
    if (handOff.isRefused())
        return;
    if (handOff.scheme() == "tel") {
        CallConfirmation::ask(handOff.phoneNumber());
        return;
    }
    SystemNotice::show(handOff.application(), handOff.url());
    if (desktopOpener && goesToDesktop(handOff))
        desktopOpener(handOff.url());
}

} // namespace host
