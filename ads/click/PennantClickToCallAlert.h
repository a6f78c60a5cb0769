#pragma once

#include "platform/controls/AlertView.h"
#include "platform/foundation/Url.h"

#include <memory>
#include <optional>
#include <string>

class PennantEnvironment;
class PennantURLDownload;

// The question a "call" click asks: "Call <number>?". When the user agrees (or at once on a system
// whose major version is 3 or above, where the phone asks itself), the acquisition URL is fetched
// first, if there is one, and the number is handed to the system when that fetch ends, whatever
// its outcome. The click dispatch makes it and forgets it: the prompt keeps itself alive until it
// has dialled or been cancelled. Main thread only.
class PennantClickToCallAlert : public ui::AlertViewDelegate,
                                public std::enable_shared_from_this<PennantClickToCallAlert> {
public:
    // Nothing (after a log line) when there is no number to dial.
    static std::shared_ptr<PennantClickToCallAlert> create(std::optional<core::Url> phoneNumber,
                                                           std::optional<std::string> acquisitionURL,
                                                           std::shared_ptr<PennantEnvironment> environment);
    ~PennantClickToCallAlert() override;

    // Shows the alert, or dials at once on a system of major version 3 or above.
    void showOrCall();
    // Records the acquisition, if there is one, then dials.
    void startClickToCall();

    const core::Url& phoneNumberURL() const noexcept { return m_phoneNumberURL; }
    const std::optional<std::string>& acquisitionEventURL() const noexcept { return m_acquisitionEventURL; }
    const std::shared_ptr<ui::AlertView>& alertView() const noexcept { return m_alertView; }

    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;
    void alertViewDidDismissWithButtonIndex(ui::AlertView& alertView, int buttonIndex) override;

    PennantClickToCallAlert(const PennantClickToCallAlert&) = delete;
    PennantClickToCallAlert& operator=(const PennantClickToCallAlert&) = delete;

private:
    PennantClickToCallAlert(core::Url phoneNumber, std::optional<std::string> acquisitionURL,
                            std::shared_ptr<PennantEnvironment> environment);
    void downloadDidSucceed(PennantURLDownload& download);
    void downloadDidFail(PennantURLDownload& download);
    void dial();
    void finish();

    core::Url m_phoneNumberURL;
    std::optional<std::string> m_acquisitionEventURL;
    std::shared_ptr<PennantEnvironment> m_environment;
    std::shared_ptr<ui::AlertView> m_alertView;
    std::shared_ptr<PennantURLDownload> m_download;
    // The prompt's hold on itself, from creation until it has dialled or been cancelled.
    std::shared_ptr<PennantClickToCallAlert> m_self;
};
