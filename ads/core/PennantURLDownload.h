#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace net {
class Transfer;
}

// One HTTP GET or POST of the ad client, carrying the client's user agent and the device
// identifier, collecting the body in memory and telling its delegate the outcome through one of
// two callables chosen by the caller.
//
// Exactly one of the two is called per started transfer (none after cancel), with the download as
// the only argument, and only while the delegate is alive: the delegate is held weakly and kept
// alive for the length of the call, so a callable may safely use its owner. The download keeps
// itself alive while its transfer runs and across the callback, so the delegate may drop its own
// reference inside it.
class PennantURLDownload : public std::enable_shared_from_this<PennantURLDownload> {
public:
    using Selector = std::function<void(PennantURLDownload&)>;

    static constexpr const char* ErrorDomain = "kPennantURLDownloadErrorDomain";
    enum ErrorCode {
        InvalidURL = -1,        // the URL could not be made from the text
        ConnectionNotMade = -2, // the request could not be sent at all
        HTTPError = -3,         // the server answered with a status of 400 or more
        ConnectionFailed = -4,  // no network, time-out, body over the cap, and the like
    };
    static constexpr double TimeoutSeconds = 60;
    // Bodies longer than this fail with ConnectionFailed and nothing of them is kept.
    static constexpr std::size_t DefaultMaxBodyBytes = 8 * 1024 * 1024;

    static std::shared_ptr<PennantURLDownload> create();
    // A download whose delegate is `owner` (not kept alive by it) and whose outcome goes to the
    // owner's `success` or `failure` member while the owner lives.
    template <typename Owner>
    static std::shared_ptr<PennantURLDownload> create(const std::shared_ptr<Owner>& owner,
                                                      void (Owner::*success)(PennantURLDownload&),
                                                      void (Owner::*failure)(PennantURLDownload&)) {
        auto download = create();
        std::weak_ptr<Owner> weak = owner;
        download->setDelegate(weak);
        download->setSuccessSelector([weak, success](PennantURLDownload& d) {
            if (auto strong = weak.lock())
                ((*strong).*success)(d);
        });
        download->setFailureSelector([weak, failure](PennantURLDownload& d) {
            if (auto strong = weak.lock())
                ((*strong).*failure)(d);
        });
        return download;
    }
    ~PennantURLDownload();

    const std::optional<std::string>& identifier() const noexcept { return m_identifier; }
    void setIdentifier(std::optional<std::string> identifier) { m_identifier = std::move(identifier); }
    void setDelegate(std::weak_ptr<void> delegate) { m_delegate = std::move(delegate); }
    bool hasDelegate() const noexcept { return !m_delegate.expired(); }
    void setSuccessSelector(Selector selector) { m_successSelector = std::move(selector); }
    void setFailureSelector(Selector selector) { m_failureSelector = std::move(selector); }
    void setMaxBodyBytes(std::size_t bytes) noexcept { m_maxBodyBytes = bytes; }
    // True by default: a GET dropped on a reused kept-alive connection is sent once more, on a
    // new connection. Requests the server counts (impression pixels, clicks) set false: they are
    // sent once at most, and a dropped one fails with ConnectionFailed.
    void setMayResend(bool mayResend) noexcept { m_mayResend = mayResend; }

    // The received body (complete once the success callable runs).
    const core::Data& data() const noexcept { return m_data; }
    const std::optional<core::Error>& error() const noexcept { return m_error; }
    const std::string& targetURL() const noexcept { return m_targetURL; }
    // The HTTP status of the last answer (0 before one arrives or when there was none).
    int statusCode() const noexcept { return m_statusCode; }

    // A GET.
    void loadContentsOfURLAtString(std::optional<std::string_view> url);
    // A POST when a body is given (even an empty one), a GET otherwise. A transfer already running
    // is cancelled first.
    void loadContentsOfURLAtString(std::optional<std::string_view> url, std::optional<core::Data> postBody);
    // Stops the transfer and forgets the delegate and the callables.
    void cancel();

    std::string description() const;

    // "Mozilla/5.0 (...) ... (Pennant-iSDK-20090609)", built once per process.
    static const std::string& userAgent();
    static std::string makeUserAgent(std::string_view model, std::string_view systemName,
                                     std::string_view systemVersion, std::string_view machine,
                                     std::string_view locale);

private:
    PennantURLDownload() = default;
    void stopTransfer();
    void finish(bool success, std::optional<core::Error> error);
    void failLater(int code);

    std::optional<std::string> m_identifier;
    std::weak_ptr<void> m_delegate;
    Selector m_successSelector;
    Selector m_failureSelector;
    core::Data m_data;
    std::shared_ptr<net::Transfer> m_activeConnection;
    std::optional<core::Error> m_error;
    std::string m_targetURL;
    std::size_t m_maxBodyBytes = DefaultMaxBodyBytes;
    bool m_mayResend = true;
    int m_statusCode = 0;
    // Bumped by every start and cancel, so a failure queued for an earlier start is dropped.
    unsigned m_generation = 0;
};
