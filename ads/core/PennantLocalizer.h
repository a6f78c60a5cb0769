#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PennantConfiguration;
class PennantURLDownload;

// Translates the ad client's few user-visible texts, keyed by their English wording, which is
// also the answer whenever no translation is at hand. The table of the preferred language is
// downloaded once from the static-content host into the caches directory
// ("pennant/localization_cache/20090609/<language>.strings") and read on the first lookup; it is
// read at most once per process, so a table that arrives later is used from the next launch. Only
// a body that reads as a table with entries is kept; a 4xx answer keeps an empty file (no table for that
// language), while a 5xx answer or a failed transfer keeps nothing, so the next launch asks again.
// Each ad client environment has one, made over the container of the moment and fetching from
// the environment's static-content host. Main thread only.
class PennantLocalizer : public std::enable_shared_from_this<PennantLocalizer> {
public:
    explicit PennantLocalizer(std::shared_ptr<const PennantConfiguration> configuration);
    ~PennantLocalizer();
    // The default environment's localizer.
    static PennantLocalizer& sharedLocalizer();

    std::string localizedStringForKey(std::string_view key);
    // The first entry of the "AppleLanguages" setting, "en" without one; fixed for the process.
    const std::string& preferredLanguage() const noexcept { return m_preferredLanguage; }
    // The "AppleLocale" setting when it holds a text (read each time).
    std::optional<std::string> currentLocale() const;

    // Starts the download of the preferred language's table when its file does not exist yet.
    void downloadResourcesIfNecessary();
    // The table file of a language; nothing for a language code too long to be a file name.
    std::optional<std::string> stringsPathForLanguage(std::string_view language) const;
    // The address the table of a language is fetched from.
    std::string downloadURLForLanguage(std::string_view language) const;
    void loadStrings();

    // Table downloads started and not yet ended.
    std::size_t downloadsInFlight() const noexcept { return m_downloads.size(); }

    void downloadDidSucceed(PennantURLDownload& download);
    void downloadDidFail(PennantURLDownload& download);

    PennantLocalizer(const PennantLocalizer&) = delete;
    PennantLocalizer& operator=(const PennantLocalizer&) = delete;

private:
    void release(PennantURLDownload& download);

    std::shared_ptr<const PennantConfiguration> m_configuration;
    std::optional<core::Dictionary> m_strings;
    std::string m_preferredLanguage;
    std::string m_directory;
    // Running downloads; each is dropped when it ends.
    std::vector<std::shared_ptr<PennantURLDownload>> m_downloads;
};
