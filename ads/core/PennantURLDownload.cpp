#include "ads/core/PennantURLDownload.h"

#include "ads/core/PennantDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Transfer.h"

#include <glib.h>

#include <cstdio>

namespace {

// White space and line ends: Unicode's separators (spaces of every width, U+2028, U+2029), the
// ASCII controls from tab to carriage return, and U+0085 (next line). GLib's test leaves out the
// vertical tab and U+0085, which are controls to Unicode.
bool isWhiteSpace(gunichar c) {
    return g_unichar_isspace(c) || c == 0x0B || c == 0x85;
}

// The length of `text`'s first character when it is white space, else 0 (also for bytes that are
// not UTF-8, which are left for the URL check to refuse).
std::size_t leadingSpaceLength(std::string_view text) {
    gunichar c = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !isWhiteSpace(c))
        return 0;
    return static_cast<std::size_t>(g_utf8_next_char(text.data()) - text.data());
}

std::string_view trimmed(std::string_view text) {
    while (std::size_t length = text.empty() ? 0 : leadingSpaceLength(text))
        text.remove_prefix(length);
    while (!text.empty()) {
        const char* end = text.data() + text.size();
        const char* last = g_utf8_find_prev_char(text.data(), end);
        if (!last)
            break;
        std::string_view tail(last, static_cast<std::size_t>(end - last));
        // The tail must be exactly one white-space character (a stray continuation byte is not).
        if (leadingSpaceLength(tail) != tail.size())
            break;
        text.remove_suffix(tail.size());
    }
    return text;
}

int codeFor(net::ErrorKind kind) {
    switch (kind) {
    case net::ErrorKind::None:
        return 0;
    case net::ErrorKind::InvalidUrl:
        return PennantURLDownload::InvalidURL;
    case net::ErrorKind::InvalidRequest:
        return PennantURLDownload::ConnectionNotMade;
    case net::ErrorKind::ConnectionFailed:
    case net::ErrorKind::TimedOut:
    case net::ErrorKind::BodyTooLarge:
    case net::ErrorKind::TooManyRedirects:
    case net::ErrorKind::BadRedirect: // after the connection was made, so not a bad URL text
        break;
    }
    return PennantURLDownload::ConnectionFailed;
}

} // namespace

std::shared_ptr<PennantURLDownload> PennantURLDownload::create() {
    return std::shared_ptr<PennantURLDownload>(new PennantURLDownload());
}

PennantURLDownload::~PennantURLDownload() {
    stopTransfer();
}

std::string PennantURLDownload::makeUserAgent(std::string_view model, std::string_view systemName,
                                              std::string_view systemVersion, std::string_view machine,
                                              std::string_view locale) {
    std::string version(systemVersion);
    for (auto& c : version)
        if (c == '.')
            c = '_';
    std::string lowerLocale(locale);
    for (auto& c : lowerLocale)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::string agent = "Mozilla/5.0 (";
    agent.append(model).append("; U; CPU ").append(systemName).append(" ").append(version);
    agent.append(" like Mac OS X; HW ").append(machine).append("; ").append(lowerLocale);
    agent.append(") AppleWebKit/525.18.1 (KHTML, like Gecko) (Pennant-iSDK-20090609)");
    return agent;
}

const std::string& PennantURLDownload::userAgent() {
    static const std::string* agent = new std::string(
        makeUserAgent(PennantDevice::model(), PennantDevice::systemName(), PennantDevice::systemVersion(),
                      PennantDevice::machine(), PennantDevice::currentLocale().value_or("(null)")));
    return *agent;
}

void PennantURLDownload::loadContentsOfURLAtString(std::optional<std::string_view> url) {
    loadContentsOfURLAtString(url, std::nullopt);
}

void PennantURLDownload::loadContentsOfURLAtString(std::optional<std::string_view> url,
                                                   std::optional<core::Data> postBody) {
    ++m_generation;
    stopTransfer();
    m_data = core::Data();
    m_statusCode = 0;
    if (!url) {
        m_targetURL.clear();
        failLater(InvalidURL);
        return;
    }
    m_targetURL = std::string(trimmed(*url));

    net::Request request;
    request.url = core::Url::parse(m_targetURL);
    request.timeoutSeconds = TimeoutSeconds;
    request.maxBodyBytes = m_maxBodyBytes;
    request.mayResend = m_mayResend;
    request.headers.push_back({"USER-AGENT", userAgent()});
    if (auto identifier = PennantDevice::uniqueIdentifier())
        request.headers.push_back({"X-PENNANT-ISU", *identifier});
    if (postBody) {
        request.method = "POST";
        request.body = std::move(*postBody);
    }

    // The transfer's handlers keep this download alive until it ends or is cancelled, as a
    // connection keeps its delegate; the generation drops answers of a superseded start.
    const unsigned generation = m_generation;
    auto self = shared_from_this();
    net::Transfer::Handlers handlers;
    handlers.onResponse = [self, generation](const net::Response& response) {
        if (self->m_generation != generation || response.status < 400)
            return;
        self->m_statusCode = response.status;
        // An error page's body is of no interest: stop reading it.
        self->stopTransfer();
        self->finish(false, core::Error(ErrorDomain, HTTPError));
    };
    handlers.onComplete = [self, generation](const net::Result& result) {
        if (self->m_generation != generation)
            return;
        self->m_activeConnection.reset();
        self->m_statusCode = result.status;
        if (!result.ok()) {
            self->finish(false, core::Error(ErrorDomain, codeFor(result.error)));
        } else if (result.status >= 400) {
            self->finish(false, core::Error(ErrorDomain, HTTPError));
        } else {
            self->m_data = result.body;
            self->finish(true, std::nullopt);
        }
    };
    m_activeConnection = net::Transfer::start(std::move(request), std::move(handlers));
}

void PennantURLDownload::failLater(int code) {
    // Reported on a later turn of the loop, like every other outcome, so that a caller is never
    // re-entered while it is still setting the download up.
    const unsigned generation = m_generation;
    auto keepAlive = shared_from_this();
    core::RunLoop::main().post([keepAlive, generation, code] {
        if (keepAlive->m_generation == generation)
            keepAlive->finish(false, core::Error(ErrorDomain, code));
    });
}

void PennantURLDownload::stopTransfer() {
    if (m_activeConnection) {
        auto transfer = std::move(m_activeConnection);
        transfer->cancel();
    }
}

void PennantURLDownload::cancel() {
    ++m_generation;
    stopTransfer();
    m_delegate.reset();
    m_successSelector = nullptr;
    m_failureSelector = nullptr;
    m_data = core::Data();
}

void PennantURLDownload::finish(bool success, std::optional<core::Error> error) {
    if (error)
        m_error = std::move(error);
    // This run's outcome is delivered once; anything still queued for it is now stale.
    ++m_generation;
    auto protector = shared_from_this();
    const auto owner = m_delegate.lock();
    if (!owner)
        return;
    const Selector selector = success ? m_successSelector : m_failureSelector;
    if (selector)
        selector(*this);
}

std::string PennantURLDownload::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string("<PennantURLDownload ") + address + " identifier:" + m_identifier.value_or("(null)") +
           " url:" + m_targetURL + ">";
}
