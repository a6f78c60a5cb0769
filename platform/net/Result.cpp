/*
 * Maps each transfer error kind to the fixed name used in logs and test output.
 */
#include "platform/net/Result.h"

namespace net {

const char* errorKindName(ErrorKind kind) noexcept {
    switch (kind) {
    case ErrorKind::None:
        return "none";
    case ErrorKind::InvalidUrl:
        return "invalid URL";
    case ErrorKind::InvalidRequest:
        return "invalid request";
    case ErrorKind::ConnectionFailed:
        return "connection failed";
    case ErrorKind::TimedOut:
        return "timed out";
    case ErrorKind::BodyTooLarge:
        return "body too large";
    case ErrorKind::TooManyRedirects:
        return "too many redirects";
    case ErrorKind::BadRedirect:
        return "bad redirect";
    }
    // Reached only for a value outside the listed kinds, such as an integer cast to ErrorKind.
    return "unknown";
}

} // namespace net
