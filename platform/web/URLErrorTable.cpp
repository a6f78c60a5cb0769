/*
 * Translates a failure, given as an error-domain name and a code, into the view's URL error codes.
 * urlErrorCode compares the domain text with WebKit's two domain names, a label for certificate
 * flags, the string names of GIO's I/O, resolver and TLS quarks, and libsoup's session quark name,
 * then hands the code to that domain's table. Each table maps the codes it knows and sends every
 * other code to a catch-all for its domain. A domain matching none of these gives
 * URLError::Unknown.
 */
#include "platform/web/WebView.h"

#include <gio/gio.h>

namespace web {

namespace {

// The engine's own error domains (WebKitError.h), by name so that this table needs no WebKit.
constexpr std::string_view kNetworkDomain = "WebKitNetworkError";
constexpr std::string_view kPolicyDomain = "WebKitPolicyError";
// Certificate problems arrive as GTlsCertificateFlags rather than as an error.
constexpr std::string_view kCertificateFlags = "GTlsCertificateFlags";

// Any code other than the four listed becomes CannotLoadFromNetwork.
int networkError(int code) {
    switch (code) {
    case 302:
        return URLError::Cancelled;
    case 301:
        return URLError::UnsupportedURL;
    case 303:
        return URLError::FileDoesNotExist;
    case 300:
        return URLError::NetworkConnectionLost;
    default:
        return URLError::CannotLoadFromNetwork;
    }
}

// Unlisted policy codes give WebKitError::CannotShowMIMEType, the only result in these tables that
// is not a URLError.
int policyError(int code) {
    switch (code) {
    case 101:
        return URLError::UnsupportedURL; // cannot show the URI
    case 102:
        return URLError::Cancelled; // interrupted by a policy change
    case 103:
        return URLError::CannotConnectToHost; // a restricted port
    default:
        return WebKitError::CannotShowMIMEType;
    }
}

// Several I/O codes collapse into one URL error: a refused or unreachable host and every proxy
// failure read as CannotConnectToHost, and a broken, closed or cut-short connection reads as
// NetworkConnectionLost.
int ioError(int code) {
    switch (code) {
    case G_IO_ERROR_CANCELLED:
        return URLError::Cancelled;
    case G_IO_ERROR_TIMED_OUT:
        return URLError::TimedOut;
    case G_IO_ERROR_HOST_NOT_FOUND:
        return URLError::CannotFindHost;
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_PROXY_FAILED:
    case G_IO_ERROR_PROXY_AUTH_FAILED:
    case G_IO_ERROR_PROXY_NEED_AUTH:
    case G_IO_ERROR_PROXY_NOT_ALLOWED:
        return URLError::CannotConnectToHost;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return URLError::NotConnectedToInternet;
    case G_IO_ERROR_BROKEN_PIPE:
    case G_IO_ERROR_NOT_CONNECTED:
    case G_IO_ERROR_CLOSED:
    case G_IO_ERROR_PARTIAL_INPUT:
        return URLError::NetworkConnectionLost;
    case G_IO_ERROR_NOT_FOUND:
        return URLError::FileDoesNotExist;
    case G_IO_ERROR_IS_DIRECTORY:
        return URLError::FileIsDirectory;
    case G_IO_ERROR_MESSAGE_TOO_LARGE:
        return URLError::DataLengthExceedsMaximum;
    case G_IO_ERROR_INVALID_DATA:
        return URLError::BadServerResponse;
    default:
        return URLError::CannotLoadFromNetwork;
    }
}

// Only a name that does not exist gives CannotFindHost; every other resolver error gives
// DNSLookupFailed.
int resolverError(int code) {
    return code == G_RESOLVER_ERROR_NOT_FOUND ? URLError::CannotFindHost : URLError::DNSLookupFailed;
}

// A TLS stream that ends early counts as a lost connection, not as a certificate problem.
int tlsError(int code) {
    switch (code) {
    case G_TLS_ERROR_BAD_CERTIFICATE:
        return URLError::ServerCertificateUntrusted;
    case G_TLS_ERROR_EOF:
        return URLError::NetworkConnectionLost;
    default:
        return URLError::SecureConnectionFailed;
    }
}

// `flags` is a bit set that can hold several problems at once; the first test that matches wins,
// so a certificate that has both expired and comes from an unknown authority reports the bad date.
// Bits not tested here fall through to ServerCertificateUntrusted.
int certificateFlags(int flags) {
    if (flags & G_TLS_CERTIFICATE_EXPIRED)
        return URLError::ServerCertificateHasBadDate;
    if (flags & G_TLS_CERTIFICATE_NOT_ACTIVATED)
        return URLError::ServerCertificateNotYetValid;
    if (flags & G_TLS_CERTIFICATE_UNKNOWN_CA)
        return URLError::ServerCertificateHasUnknownRoot;
    return URLError::ServerCertificateUntrusted;
}

// libsoup's session errors (SoupSessionError).
int soupError(int code) {
    switch (code) {
    case 2: // too many redirects
    case 3: // too many restarts
        return URLError::HTTPTooManyRedirects;
    case 5: // a redirect to a malformed URI
        return URLError::BadURL;
    default: // unparsable or undecodable answers, a redirect without a location
        return URLError::BadServerResponse;
    }
}

} // namespace

// Matching is by text, so the caller passes the GError domain's name, which is the string form of
// its quark, not the quark itself.
int WebView::urlErrorCode(std::string_view domain, int code) {
    if (domain == kNetworkDomain)
        return networkError(code);
    if (domain == kPolicyDomain)
        return policyError(code);
    if (domain == kCertificateFlags)
        return certificateFlags(code);
    if (domain == g_quark_to_string(G_IO_ERROR))
        return ioError(code);
    if (domain == g_quark_to_string(G_RESOLVER_ERROR))
        return resolverError(code);
    if (domain == g_quark_to_string(G_TLS_ERROR))
        return tlsError(code);
    // libsoup's session domain is recognized by its quark name written out as a literal.
    if (domain == "soup-session-error-quark")
        return soupError(code);
    return URLError::Unknown;
}

} // namespace web
