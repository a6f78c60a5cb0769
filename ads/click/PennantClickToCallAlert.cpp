/*
 * Builds and drives the click-to-call prompt. create checks the number and builds the alert,
 * showOrCall either shows it or goes straight to startClickToCall, and from there the alert
 * callbacks or the acquisition fetch's callbacks lead to dial and finish. The prompt's lifetime
 * rests on m_self, which is set in showOrCall and cleared in finish. Methods that may drop it
 * first take a local shared_from_this, so the object outlives its own call. The number shown in
 * the alert is a trimmed copy, while dialling always uses the URL as received.
 */
#include "ads/click/PennantClickToCallAlert.h"

#include "ads/click/PennantPromptText.h"
#include "ads/core/PennantLocalizer.h"
#include "ads/core/PennantURLDownload.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"

namespace {

void removeAll(std::string& text, std::string_view what) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

} // namespace

std::shared_ptr<PennantClickToCallAlert>
PennantClickToCallAlert::create(std::optional<core::Url> phoneNumber,
                                std::optional<std::string> acquisitionURL,
                                std::shared_ptr<PennantEnvironment> environment) {
    if (!phoneNumber) {
        core::Log::write("No phone number in click response.");
        return nullptr;
    }
    std::string number = phoneNumber->absoluteString();
    removeAll(number, "tel:");
    removeAll(number, "//");
    if (number.empty()) {
        core::Log::write("Empty phone number in click response.");
        return nullptr;
    }
    // The constructor is private, so the object is made with new here rather than with
    // std::make_shared.
    std::shared_ptr<PennantClickToCallAlert> prompt(new PennantClickToCallAlert(
        std::move(*phoneNumber), std::move(acquisitionURL), std::move(environment)));
    PennantLocalizer& localizer = pennant_prompt::localizer(prompt->m_environment);
    // The prompt is passed as the alert's delegate; Call is the one button beside Cancel.
    prompt->m_alertView = ui::AlertView::create(pennant_prompt::format(localizer, "Call %@?", number), {},
                                                prompt, localizer.localizedStringForKey("Cancel"),
                                                {localizer.localizedStringForKey("Call")});
    return prompt;
}

PennantClickToCallAlert::PennantClickToCallAlert(core::Url phoneNumber,
                                                 std::optional<std::string> acquisitionURL,
                                                 std::shared_ptr<PennantEnvironment> environment)
    : m_phoneNumberURL(std::move(phoneNumber)), m_acquisitionEventURL(std::move(acquisitionURL)),
      m_environment(std::move(environment)) {}

PennantClickToCallAlert::~PennantClickToCallAlert() {
    if (m_download)
        m_download->cancel();
}

// A second call while m_self is set returns at once, so this path never shows the alert twice or
// dials twice.
void PennantClickToCallAlert::showOrCall() {
    // From here on the prompt holds itself until it has dialled or been cancelled.
    if (m_self)
        return;
    m_self = shared_from_this();
    // From major version 3 the phone asks before dialling, so a question of our own would be
    // the second one.
    if (pennant_prompt::systemMajorVersion() < 3)
        m_alertView->show();
    else
        startClickToCall();
}

// Any index other than the cancel index starts the call; with one extra button, that is Call.
void PennantClickToCallAlert::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
    if (buttonIndex != alertView.cancelButtonIndex())
        startClickToCall();
    else
        finish();
}

void PennantClickToCallAlert::alertViewDidDismissWithButtonIndex(ui::AlertView&, int) {
    // An alert taken down without a tap (the application closing it) ends the prompt too; one
    // waiting for its acquisition fetch ends when the fetch does.
    auto protector = shared_from_this();
    // After a tap on Call with an acquisition URL, the fetch is still running, so m_self stays
    // until downloadDidSucceed or downloadDidFail. After a plain dial, finish has already run and
    // this second reset does nothing.
    if (!m_download)
        finish();
}

void PennantClickToCallAlert::startClickToCall() {
    // The protector keeps the prompt alive across finish(), which may drop its last other owner.
    auto protector = shared_from_this();
    // A fetch already under way means a call is pending, so a repeated request returns.
    if (m_download)
        return;
    // An empty string counts as no acquisition URL: the number is dialled at once and the hold
    // released.
    if (!m_acquisitionEventURL || m_acquisitionEventURL->empty()) {
        dial();
        finish();
        return;
    }
    // The acquisition is recorded before the number is dialled.
    m_download = PennantURLDownload::create(protector, &PennantClickToCallAlert::downloadDidSucceed,
                                            &PennantClickToCallAlert::downloadDidFail);
    // Resending is turned off for this one fetch.
    m_download->setMayResend(false);
    m_download->loadContentsOfURLAtString(*m_acquisitionEventURL);
}

// The number is dialled first, then the fetch is dropped, then the hold is released; the protector
// keeps the object until the method returns.
void PennantClickToCallAlert::downloadDidSucceed(PennantURLDownload&) {
    auto protector = shared_from_this();
    dial();
    if (m_download)
        m_download->cancel();
    m_download.reset();
    finish();
}

// A failed fetch still dials; only this log line tells the two outcomes apart.
void PennantClickToCallAlert::downloadDidFail(PennantURLDownload& download) {
    core::Log::write("Failed to record click-to-call acquisition.");
    downloadDidSucceed(download);
}

// Hands the URL exactly as received, scheme included, to the application.
void PennantClickToCallAlert::dial() {
    ui::Application::shared().openURL(m_phoneNumberURL.absoluteString());
}

// Releases the hold; the object goes once no other owner remains.
void PennantClickToCallAlert::finish() {
    m_self.reset();
}
