#include "ads/core/PennantURLDownload.h"

#include "ads/core/PennantDevice.h"
#include "ads/core/PennantLocalizer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Transfer.h"

#include <cstdio>

namespace {

std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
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
    static const std::string* agent = new std::string(makeUserAgent(
        PennantDevice::model(), PennantDevice::systemName(), PennantDevice::systemVersion(),
        PennantDevice::machine(), PennantLocalizer::sharedLocalizer().currentLocale().value_or("(null)")));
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
    request.url = m_targetURL;
    request.timeoutSeconds = TimeoutSeconds;
    request.maxBodyBytes = m_maxBodyBytes;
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
