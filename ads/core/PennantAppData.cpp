/*
 * Makes the single instance on first use, never destroyed, and copies the main bundle's
 * identifier, name and display name into it.
 */
#include "ads/core/PennantAppData.h"

#include "platform/foundation/Bundle.h"

PennantAppData& PennantAppData::sharedAppData() {
    static PennantAppData* data = new PennantAppData();
    return *data;
}

PennantAppData::PennantAppData() {
    auto& bundle = core::Bundle::main();
    m_bundleIdentifier = bundle.bundleIdentifier();
    m_bundleName = bundle.bundleName();
    m_bundleDisplayName = bundle.bundleDisplayName();
}
