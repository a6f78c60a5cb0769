#pragma once

#include <libsoup/soup.h>

namespace net {

// The process-wide HTTP session every transfer goes through, so connections are pooled and
// reused. Created on first use on the main thread (libsoup ties a session to the main context it
// was made on) and never destroyed.
class Session {
public:
    static SoupSession* shared();

    Session() = delete;
};

} // namespace net
