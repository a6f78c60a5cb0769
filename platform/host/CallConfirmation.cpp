/*
 * Asks before dialling a number: ask builds a Cancel/Call alert that is its own delegate and shows
 * it, and the delegate callback either logs the cancellation or opens the in-call screen for the
 * stored number.
 */
#include "platform/host/CallConfirmation.h"

#include "platform/foundation/Log.h"
#include "platform/host/InCallScreen.h"

namespace host {

std::shared_ptr<CallConfirmation> CallConfirmation::ask(const std::string& number) {
    auto confirmation = std::make_shared<CallConfirmation>(number);
    confirmation->setTitle("Call " + number + "?");
    // The index addButtonWithTitle returns is recorded as the cancel index so that the callback
    // can tell the two buttons apart.
    confirmation->setCancelButtonIndex(confirmation->addButtonWithTitle("Cancel"));
    confirmation->addButtonWithTitle("Call");
    confirmation->setDelegate(confirmation);
    confirmation->show();
    return confirmation;
}

// Any index other than the recorded cancel index counts as Call.
void CallConfirmation::alertViewClickedButtonAtIndex(ui::AlertView& /*alertView*/, int buttonIndex) {
    if (buttonIndex == cancelButtonIndex()) {
        core::Log::write("Call to " + m_number + " cancelled.");
        return;
    }
    InCallScreen::show(m_number);
}

} // namespace host
