#pragma once

#include "platform/foundation/Url.h"

#include <memory>
#include <optional>

namespace net {
class Transfer;
struct Result;
} // namespace net
class PennantConfiguration;
class PennantITunesURLCleaner;

// Hears where a store link really leads.
class PennantITunesURLCleanerDelegate {
public:
    virtual ~PennantITunesURLCleanerDelegate() = default;
    virtual void cleanerDidGenerateURL(PennantITunesURLCleaner& cleaner, const core::Url& url) = 0;
};

// Turns a store link (often an affiliate link that reaches the store through redirects) into a
// plain link on the main store host, so the store opens instead of a web page. A link already on
// a store host is cleaned and handed to the application at once, with no callback. Any other is
// loaded in the background and followed through every redirect: the last address that
// redirected, cleaned, goes to the delegate, or the given link unchanged when the load fails.
// Either way exactly one callback follows a load, unless cancel() comes first. The owner holds
// the cleaner while isLoading(). Main thread only.
class PennantITunesURLCleaner : public std::enable_shared_from_this<PennantITunesURLCleaner> {
public:
    // A store or affiliate host, or the store's own "itms" scheme.
    static bool isITunesURL(const core::Url& url, const PennantConfiguration& configuration);
    // Not on a store host (a link without a host included).
    static bool iTunesURLMightHaveRedirects(const core::Url& url, const PennantConfiguration& configuration);
    // "http://", the main store host, the link's path and, when it has one, "?" and its query:
    // no port, user or fragment. Nothing when that is no URL.
    static std::optional<core::Url> cleanITunesURLWithURL(const core::Url& url,
                                                          const PennantConfiguration& configuration);

    static std::shared_ptr<PennantITunesURLCleaner>
    create(core::Url url, std::weak_ptr<PennantITunesURLCleanerDelegate> delegate,
           const PennantConfiguration& configuration);
    ~PennantITunesURLCleaner();
    PennantITunesURLCleaner(const PennantITunesURLCleaner&) = delete;
    PennantITunesURLCleaner& operator=(const PennantITunesURLCleaner&) = delete;

    const core::Url& userProvidedURL() const noexcept { return m_userProvidedURL; }
    const std::optional<core::Url>& redirectFreeITunesURL() const noexcept { return m_redirectFreeITunesURL; }
    bool isLoading() const noexcept { return m_connection != nullptr; }
    // Stops the load; no callback follows.
    void cancel();

private:
    PennantITunesURLCleaner(core::Url url, std::weak_ptr<PennantITunesURLCleanerDelegate> delegate,
                            std::string mainStoreHost);
    void start(const PennantConfiguration& configuration);
    void connectionDidEnd(const net::Result& result);

    core::Url m_userProvidedURL;
    std::optional<core::Url> m_redirectFreeITunesURL;
    std::shared_ptr<net::Transfer> m_connection;
    std::weak_ptr<PennantITunesURLCleanerDelegate> m_delegate;
    // The main store host, kept from creation for the rewrite at the end.
    std::string m_mainStoreHost;
};
