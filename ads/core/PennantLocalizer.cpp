#include "ads/core/PennantLocalizer.h"

#include "ads/core/PennantCacheName.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantDevice.h"
#include "ads/core/PennantURLDownload.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>

namespace {

// String tables are a few kilobytes; anything far larger is not a table.
constexpr std::size_t MaxTableBytes = 1024 * 1024;

// The table in a file's bytes: a property list whose top level is a dictionary.
std::optional<core::Dictionary> readTable(const core::Data& data) {
    if (data.size() > MaxTableBytes)
        return std::nullopt;
    auto table = core::PropertyList::read(data);
    if (!table || !table->isDictionary())
        return std::nullopt;
    return table->dictionary();
}

} // namespace

PennantLocalizer::PennantLocalizer(std::shared_ptr<const PennantConfiguration> configuration)
    : m_configuration(std::move(configuration)) {
    m_preferredLanguage = "en";
    if (const auto languages = core::UserDefaults::standard().object("AppleLanguages");
        languages && languages->isArray() && !languages->array().empty() && languages->array()[0].isString())
        m_preferredLanguage = languages->array()[0].utf8();
    m_directory = core::Container::cachesDirectory() + "/pennant/localization_cache/20090609";
    // Without the directory every lookup simply answers its key.
    core::FileSystem::createDirectories(m_directory);
}

PennantLocalizer::~PennantLocalizer() {
    for (const auto& download : m_downloads)
        download->cancel();
}

std::optional<std::string> PennantLocalizer::currentLocale() const {
    return PennantDevice::currentLocale();
}

std::optional<std::string> PennantLocalizer::stringsPathForLanguage(std::string_view language) const {
    // The language comes from settings a user may edit; it must stay one file in the directory.
    const auto fileName = PennantCacheName::fileNameFor(language);
    if (!fileName)
        return std::nullopt;
    return m_directory + "/" + *fileName + ".strings";
}

std::string PennantLocalizer::downloadURLForLanguage(std::string_view language) const {
    return m_configuration->staticHost() + "/static/iphone/i18n/20090609/" +
           core::PercentEscaping::escapeAscii(language) + ".strings";
}

void PennantLocalizer::loadStrings() {
    if (m_strings)
        return;
    m_strings = core::Dictionary();
    const auto path = stringsPathForLanguage(m_preferredLanguage);
    if (!path)
        return;
    if (const auto data = core::FileSystem::readFile(*path))
        if (auto table = readTable(*data))
            m_strings = std::move(*table);
}

std::string PennantLocalizer::localizedStringForKey(std::string_view key) {
    loadStrings();
    if (const core::Value* value = m_strings->find(key);
        value && value->isString() && !value->string().empty())
        return value->utf8();
    return std::string(key);
}

void PennantLocalizer::downloadResourcesIfNecessary() {
    const auto path = stringsPathForLanguage(m_preferredLanguage);
    if (!path || core::FileSystem::exists(*path))
        return;
    auto download = PennantURLDownload::create();
    download->setDelegate(weak_from_this());
    download->setSuccessSelector([this](PennantURLDownload& d) { downloadDidSucceed(d); });
    download->setFailureSelector([this](PennantURLDownload& d) { downloadDidFail(d); });
    download->setIdentifier(m_preferredLanguage);
    download->setMaxBodyBytes(MaxTableBytes);
    m_downloads.push_back(download);
    download->loadContentsOfURLAtString(downloadURLForLanguage(m_preferredLanguage));
}

void PennantLocalizer::downloadDidSucceed(PennantURLDownload& download) {
    // A body that does not read as a table, or holds no entry at all (cut short, an error page
    // sent as 200), is not kept: the file would stand for the table for good. The next launch
    // asks again.
    if (const auto table = readTable(download.data()); table && !table->empty())
        if (const auto path = stringsPathForLanguage(download.identifier().value_or("")))
            core::FileSystem::writeAtomically(*path, download.data());
    release(download);
}

void PennantLocalizer::downloadDidFail(PennantURLDownload& download) {
    // The server says it has no table for this language (4xx): remember that with an empty file,
    // so it is not asked again and every lookup falls back to its key. A server error (5xx) or a
    // failed transfer may pass; the next launch tries again.
    const int status = download.statusCode();
    if (download.error() && download.error()->code == PennantURLDownload::HTTPError && status >= 400 &&
        status < 500)
        if (const auto path = stringsPathForLanguage(download.identifier().value_or("")))
            core::FileSystem::writeAtomically(*path, core::Data());
    release(download);
}

void PennantLocalizer::release(PennantURLDownload& download) {
    download.cancel();
    std::erase_if(m_downloads, [&download](const auto& d) { return d.get() == &download; });
}
