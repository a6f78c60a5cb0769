/*
 * Recognizes store links and turns them into plain links on the main store host. The static
 * helpers compare hosts against the configuration. create copies the main store host and calls
 * start, which either opens a store-host link at once or begins a background GET whose redirect
 * handler records where each hop came from. connectionDidEnd cleans the last recorded address, or
 * falls back to the given link, and reports it to the delegate. The transfer's handlers hold the
 * cleaner only weakly, so a cleaner its owner has released gets no callback.
 */
#include "ads/click/PennantITunesURLCleaner.h"

#include "ads/core/PennantConfiguration.h"
#include "platform/foundation/Log.h"
#include "platform/net/Transfer.h"
#include "platform/ui/Application.h"

#include <glib.h>

namespace {

// ASCII case-insensitive, so "Store.Example" and "store.example" match.
bool sameHost(const std::string& a, const std::string& b) {
    return g_ascii_strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool isStoreHost(const core::Url& url, const PennantConfiguration& configuration) {
    if (!url.host())
        return false;
    for (const auto& host : configuration.storeHosts()) {
        if (sameHost(*url.host(), host))
            return true;
    }
    return false;
}

std::optional<core::Url> cleaned(const core::Url& url, const std::string& mainStoreHost) {
    std::string text = "http://" + mainStoreHost;
    // A link without an authority may have a relative path; the host must not swallow it.
    if (!url.path().empty() && url.path().front() != '/')
        text += '/';
    text += url.path();
    if (url.query())
        text += "?" + *url.query();
    return core::Url::parse(text);
}

} // namespace

bool PennantITunesURLCleaner::isITunesURL(const core::Url& url, const PennantConfiguration& configuration) {
    // The scheme test ignores case, so "ITMS" counts too, whatever the host.
    if (g_ascii_strcasecmp(url.scheme().c_str(), "itms") == 0)
        return true;
    return isStoreHost(url, configuration) ||
           (url.host() && sameHost(*url.host(), configuration.affiliateHost()));
}

bool PennantITunesURLCleaner::iTunesURLMightHaveRedirects(const core::Url& url,
                                                          const PennantConfiguration& configuration) {
    // A link with no host counts as possibly redirecting.
    return !isStoreHost(url, configuration);
}

std::optional<core::Url>
PennantITunesURLCleaner::cleanITunesURLWithURL(const core::Url& url,
                                               const PennantConfiguration& configuration) {
    // Expects at least one configured store host; the first one is the main host.
    return cleaned(url, configuration.storeHosts()[0]);
}

std::shared_ptr<PennantITunesURLCleaner>
PennantITunesURLCleaner::create(core::Url url, std::weak_ptr<PennantITunesURLCleanerDelegate> delegate,
                                const PennantConfiguration& configuration) {
    std::shared_ptr<PennantITunesURLCleaner> cleaner(
        new PennantITunesURLCleaner(std::move(url), std::move(delegate), configuration.storeHosts()[0]));
    cleaner->start(configuration);
    return cleaner;
}

PennantITunesURLCleaner::PennantITunesURLCleaner(core::Url url,
                                                 std::weak_ptr<PennantITunesURLCleanerDelegate> delegate,
                                                 std::string mainStoreHost)
    : m_userProvidedURL(std::move(url)), m_delegate(std::move(delegate)),
      m_mainStoreHost(std::move(mainStoreHost)) {}

PennantITunesURLCleaner::~PennantITunesURLCleaner() {
    cancel();
}

void PennantITunesURLCleaner::start(const PennantConfiguration& configuration) {
    if (!iTunesURLMightHaveRedirects(m_userProvidedURL, configuration)) {
        auto url = cleaned(m_userProvidedURL, m_mainStoreHost);
        // If the cleaned text does not parse, the link is opened as given. There is no delegate
        // call and no connection on this path, so isLoading() stays false.
        ui::Application::shared().openURL((url ? *url : m_userProvidedURL).absoluteString());
        return;
    }
    std::weak_ptr<PennantITunesURLCleaner> weak = weak_from_this();
    net::Transfer::Handlers handlers;
    handlers.onRedirect = [weak](const net::RedirectHop& hop) {
        // Overwritten on every hop, so for a chain A to B to C it ends as B, the last address that
        // redirected; the handler returns true for each hop.
        if (auto self = weak.lock())
            self->m_redirectFreeITunesURL = core::Url::parse(hop.from);
        return true;
    };
    handlers.onComplete = [weak](const net::Result& result) {
        if (auto self = weak.lock())
            self->connectionDidEnd(result);
    };
    m_connection = net::Transfer::start(net::Request::get(m_userProvidedURL), std::move(handlers));
}

void PennantITunesURLCleaner::connectionDidEnd(const net::Result& result) {
    auto protector = shared_from_this();
    // Cleared before the delegate is called, so isLoading() is already false inside the callback.
    m_connection.reset();
    core::Url url = m_userProvidedURL;
    if (result.ok()) {
        // Without any redirect, the given link itself is cleaned; if the cleaned text fails to
        // parse, the given link goes out unchanged.
        if (auto rewritten = cleaned(m_redirectFreeITunesURL.value_or(m_userProvidedURL), m_mainStoreHost))
            url = std::move(*rewritten);
    } else {
        core::Log::write("Store link " + m_userProvidedURL.absoluteString() + " could not be followed (" +
                         result.errorMessage + "); opening it as it is");
    }
    // The delegate is held weakly; if it is gone, nobody hears the result.
    if (auto delegate = m_delegate.lock())
        delegate->cleanerDidGenerateURL(*this, url);
}

void PennantITunesURLCleaner::cancel() {
    // Moving the connection out empties m_connection before cancel runs, so isLoading() is already
    // false and a second cancel, such as the destructor's, does nothing.
    if (auto connection = std::move(m_connection))
        connection->cancel();
}
