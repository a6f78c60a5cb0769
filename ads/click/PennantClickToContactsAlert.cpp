#include "ads/click/PennantClickToContactsAlert.h"

#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantURLDownload.h"

std::shared_ptr<PennantClickToContactsAlert>
PennantClickToContactsAlert::create(std::optional<core::Dictionary>, std::optional<std::string>,
                                    std::shared_ptr<PennantEnvironment>) {
    return nullptr;
}

PennantClickToContactsAlert::~PennantClickToContactsAlert() = default;

void PennantClickToContactsAlert::show() {}

void PennantClickToContactsAlert::alertViewClickedButtonAtIndex(ui::AlertView&, int) {}
