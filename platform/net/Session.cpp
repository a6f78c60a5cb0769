#include "platform/net/Session.h"

namespace net {

SoupSession* Session::shared() {
    // libsoup's own I/O time-out runs on the real clock; transfers keep their time-out on the main
    // run loop's clock instead (see Transfer), so libsoup's is switched off. It sets no
    // User-Agent of its own (its "user-agent" stays unset), so a caller's header is the only one.
    // Its default of two connections per host would queue an ad's picture, icon and pixels behind
    // one another; six is what browsers allow.
    static SoupSession* session =
        soup_session_new_with_options("timeout", 0u, "max-conns", 32u, "max-conns-per-host", 6u, nullptr);
    return session;
}

} // namespace net
