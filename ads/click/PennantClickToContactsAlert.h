#pragma once

#include "platform/controls/AlertView.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

class PennantContact;
class PennantEnvironment;
class PennantURLDownload;

// The question a "contact" click asks: "Add <organization> to your Address Book?". When the user
// agrees, the advertiser's card is written to the address book first and the acquisition URL, if
// there is one, is fetched afterwards. The click dispatch makes it and forgets it: the prompt keeps
// itself alive while its alert is up and while the acquisition fetch runs. Main thread only.
class PennantClickToContactsAlert : public ui::AlertViewDelegate,
                                    public std::enable_shared_from_this<PennantClickToContactsAlert> {
public:
    // Nothing (after a log line) without contact information or without an organization name.
    static std::shared_ptr<PennantClickToContactsAlert>
    create(std::optional<core::Dictionary> contact, std::optional<std::string> acquisitionURL,
           std::shared_ptr<PennantEnvironment> environment);
    ~PennantClickToContactsAlert() override;

    void show();

    const std::shared_ptr<PennantContact>& contact() const noexcept { return m_contact; }
    const std::optional<std::string>& acquisitionEventURL() const noexcept { return m_acquisitionEventURL; }
    const std::shared_ptr<ui::AlertView>& alertView() const noexcept { return m_alertView; }

    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;
    void alertViewDidDismissWithButtonIndex(ui::AlertView& alertView, int buttonIndex) override;

    PennantClickToContactsAlert(const PennantClickToContactsAlert&) = delete;
    PennantClickToContactsAlert& operator=(const PennantClickToContactsAlert&) = delete;

private:
    PennantClickToContactsAlert(std::shared_ptr<PennantContact> contact,
                                std::optional<std::string> acquisitionURL,
                                std::shared_ptr<PennantEnvironment> environment);
    void downloadDidSucceed(PennantURLDownload& download);
    void downloadDidFail(PennantURLDownload& download);

    std::shared_ptr<PennantContact> m_contact;
    std::optional<std::string> m_acquisitionEventURL;
    std::shared_ptr<PennantEnvironment> m_environment;
    std::shared_ptr<ui::AlertView> m_alertView;
    std::shared_ptr<PennantURLDownload> m_download;
    // The prompt's hold on itself: while its alert is up, then while the acquisition fetch runs.
    std::shared_ptr<PennantClickToContactsAlert> m_self;
    std::shared_ptr<PennantClickToContactsAlert> m_acquisitionHold;
};
