#include "ads/click/PennantClickToCallAlert.h"

#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantURLDownload.h"

std::shared_ptr<PennantClickToCallAlert>
PennantClickToCallAlert::create(std::optional<core::Url>, std::optional<std::string>,
                                std::shared_ptr<PennantEnvironment>) {
    return nullptr;
}

PennantClickToCallAlert::~PennantClickToCallAlert() = default;

void PennantClickToCallAlert::showOrCall() {}

void PennantClickToCallAlert::startClickToCall() {}

void PennantClickToCallAlert::alertViewClickedButtonAtIndex(ui::AlertView&, int) {}
