#pragma once

#include "server/Catalog.h"
#include "server/Rotation.h"
#include "server/ServerRequest.h"
#include "server/ServerResponse.h"

#include <map>
#include <string>

namespace adserver {

// Turns a request into an answer from the catalog. No sockets here: the transport, the fault
// injection, the admin endpoint and the event log live in AdServer.
//
//   /ad_source.php                         an ad answer chosen by rotation (or by test_action)
//   /click/<id>                            the ad's click answer (GET, or POST with a JSON body)
//   /pixel/<id>/cpm, /pixel/<id>/tracking  a 1x1 GIF
//   /static/iphone/i18n/20090609/<l>.strings  a string table ("de-DE" falls back to "de")
//   /static/iphone/canvas.html             the canvas page
//   /static/...                            any other file below catalog/static
//   /landing/<page>                        a landing page below catalog/landing
//   /suggest?ad=<id>&query=<text>          {"data": [suggestions starting with the text]}
//   /store/redirect/<n>, /store/view, /store/app   a store link's redirect chain
//   /acquisition/<id>                      records a completed call or contact action
class Router {
public:
    explicit Router(Catalog catalog);

    ServerResponse route(const ServerRequest& request);
    const Catalog& catalog() const { return m_catalog; }
    // The test-mode rotations kept, one per action.
    size_t testRotationCount() const { return m_testRotations.size(); }

    static const std::string& pixelGif();
    static constexpr int kMaxStoreHops = 10;

private:
    ServerResponse adRequest(const ServerRequest& request);
    ServerResponse click(const ServerRequest& request, const std::string& id);
    ServerResponse pixel(const std::string& rest);
    ServerResponse staticFile(const ServerRequest& request, const std::string& rest);
    ServerResponse strings(const std::string& file);
    ServerResponse landing(const ServerRequest& request, const std::string& rest);
    ServerResponse suggest(const ServerRequest& request);
    ServerResponse store(const ServerRequest& request, const std::string& rest);
    ServerResponse acquisition(const std::string& id);

    Catalog m_catalog;
    Rotation m_rotation;
    std::map<std::string, Rotation> m_testRotations; // by action, one per action in the catalog
};

} // namespace adserver
