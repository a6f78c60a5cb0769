/*
 * Drives the add-to-contacts prompt. create builds a PennantContact from the click's dictionary
 * and refuses cards without an organization name, and show puts the alert up. A tap on Add writes
 * the card and then, when there is an acquisition URL, starts its fetch. Two holds keep the prompt
 * alive: m_self while the alert is up and m_acquisitionHold while the fetch runs, so taking the
 * alert down does not cut the fetch short.
 */
#include "ads/click/PennantClickToContactsAlert.h"

#include "ads/click/PennantContact.h"
#include "ads/click/PennantPromptText.h"
#include "ads/core/PennantLocalizer.h"
#include "ads/core/PennantURLDownload.h"
#include "platform/foundation/Log.h"

std::shared_ptr<PennantClickToContactsAlert>
PennantClickToContactsAlert::create(std::optional<core::Dictionary> contact,
                                    std::optional<std::string> acquisitionURL,
                                    std::shared_ptr<PennantEnvironment> environment) {
    if (!contact) {
        core::Log::write("No contact information in click response.");
        return nullptr;
    }
    // PennantContact::create always returns a card, skipping bad values, so the organization check
    // is the only refusal after this point.
    auto card = PennantContact::create(*contact);
    if (!card->hasOrganization()) {
        core::Log::write("No organization name in the contact information in click response.");
        return nullptr;
    }
    std::shared_ptr<PennantClickToContactsAlert> prompt(
        new PennantClickToContactsAlert(card, std::move(acquisitionURL), std::move(environment)));
    PennantLocalizer& localizer = pennant_prompt::localizer(prompt->m_environment);
    prompt->m_alertView = ui::AlertView::create(
        pennant_prompt::format(localizer, "Add %@ to your Address Book?", *card->organization()), {}, prompt,
        localizer.localizedStringForKey("Cancel"), {localizer.localizedStringForKey("Add")});
    return prompt;
}

PennantClickToContactsAlert::PennantClickToContactsAlert(std::shared_ptr<PennantContact> contact,
                                                         std::optional<std::string> acquisitionURL,
                                                         std::shared_ptr<PennantEnvironment> environment)
    : m_contact(std::move(contact)), m_acquisitionEventURL(std::move(acquisitionURL)),
      m_environment(std::move(environment)) {}

PennantClickToContactsAlert::~PennantClickToContactsAlert() {
    if (m_download)
        m_download->cancel();
}

// Ignored while either hold is set, so a second show during the alert or during the fetch does
// nothing. Once both holds are released, the prompt can be shown again.
void PennantClickToContactsAlert::show() {
    // The prompt holds itself while its alert is up.
    if (m_self || m_acquisitionHold)
        return;
    m_self = shared_from_this();
    m_alertView->show();
}

void PennantClickToContactsAlert::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
    auto protector = shared_from_this();
    // On Add, the card is written and the fetch starts afterwards whatever the write's outcome,
    // since addToAddressBook reports no result.
    if (buttonIndex != alertView.cancelButtonIndex()) {
        // The contact is added first; the acquisition is recorded afterwards.
        m_contact->addToAddressBook();
        // The !m_download test keeps a repeated tap from starting a second fetch; an empty URL
        // string counts as none.
        if (m_acquisitionEventURL && !m_acquisitionEventURL->empty() && !m_download) {
            m_download =
                PennantURLDownload::create(protector, &PennantClickToContactsAlert::downloadDidSucceed,
                                           &PennantClickToContactsAlert::downloadDidFail);
            m_download->setMayResend(false);
            // Taken before the load starts, so the prompt already holds itself when m_self is
            // dropped just below.
            m_acquisitionHold = protector;
            m_download->loadContentsOfURLAtString(*m_acquisitionEventURL);
        }
    }
    // Released for either button; with a fetch running, only m_acquisitionHold keeps the prompt.
    m_self.reset();
}

void PennantClickToContactsAlert::alertViewDidDismissWithButtonIndex(ui::AlertView&, int) {
    // An alert taken down without a tap (the application closing it) ends the prompt too.
    auto protector = shared_from_this();
    // Leaves m_acquisitionHold alone, so a fetch started by the tap runs on after the alert is
    // gone.
    m_self.reset();
}

// Ends the fetch and drops the acquisition hold, which may be the last owner; the protector keeps
// the object until return. Nothing else follows, because the card was written before the fetch
// began.
void PennantClickToContactsAlert::downloadDidSucceed(PennantURLDownload&) {
    auto protector = shared_from_this();
    if (m_download)
        m_download->cancel();
    m_download.reset();
    m_acquisitionHold.reset();
}

// A failed fetch ends exactly like a successful one, after this log line.
void PennantClickToContactsAlert::downloadDidFail(PennantURLDownload& download) {
    core::Log::write("Failed to record click-to-contacts acquisition.");
    downloadDidSucceed(download);
}
