/*
 * Builds the scripted ad network the render tests run against: a loopback test server that serves
 * queued ad answers, generated icon and banner pictures, a string table and a pixel endpoint. The
 * constructor points both the network's own environment and the global server setting at that
 * server, and the destructor clears the global setting again. Every hit on the ad endpoint is
 * counted and consumes one queued answer, in order.
 */
#include "tests/ads/render/BannerTestSupport.h"

#include "ads/core/PennantBrowserIcons.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantViewInternal.h"
#include "ads/public/PennantServerSettings.h"
#include "ads/render/PennantRenderers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"

namespace banner_test {

namespace {

// Deterministic pictures, so rendered banners can be compared with reference images.
std::string picture(gfx::Size size, gfx::Color top, gfx::Color bottom) {
    // Rendered at scale 1, so the PNG's pixel size equals the given size.
    auto image = gfx::Image::render(size, 1, [&](gfx::Context& c) {
        c.drawLinearGradient(gfx::Gradient::twoStop(top, bottom), {0, 0}, {0, size.height}, {true, true});
        c.setFillColor(gfx::Color::white());
        c.fillRect({size.width / 4, size.height / 4, size.width / 2, size.height / 2});
    });
    return image->encodePng().toString();
}

} // namespace

ScriptedNetwork::ScriptedNetwork() : m_server(std::make_unique<testing_support::TestServer>()) {
    m_container.environment()->configuration().setAdServer(m_server->url(""));
    PennantRenderers::install(*m_container.environment());
    // The global setting is pointed at the server too, so banners made outside this environment
    // also hit the loopback server.
    PennantServerSettings::setAdServer(m_server->url(""));
    // Wraps the PNG bytes as a text reply; the body is served as it stands.
    auto png = [](std::string body) {
        auto reply = testing_support::TestServer::Reply::text(std::move(body));
        return reply;
    };
    for (auto name : PennantBrowserIcons::names)
        m_server->route("/static/iphone/browser/" + std::string(name) + ".png",
                        png(picture({16, 16}, gfx::Color::gray(0.6), gfx::Color::gray(0.3))));
    m_server->route("/static/iphone/img/url.png", png(picture({28, 28}, gfx::Color::rgba(0.3, 0.6, 1),
                                                                gfx::Color::rgba(0.1, 0.3, 0.8))));
    m_server->route("/icon.png", png(picture({38, 38}, gfx::Color::rgba(1, 0.7, 0.2), gfx::Color::rgba(0.9, 0.3, 0.1))));
    m_server->route("/banner.png", png(picture({320, 48}, gfx::Color::rgba(0.2, 0.8, 0.4), gfx::Color::rgba(0, 0.4, 0.2))));
    m_server->route("/static/iphone/i18n/20090609/en.strings",
                    testing_support::TestServer::Reply::text("\"\" = \"ads by Pennant\";\n"));
    m_server->route("/pixel", testing_support::TestServer::Reply::text("GIF89a"));
    // Counts the request before looking at the queue, so adRequests() includes those answered with
    // an empty body.
    m_server->route("/ad_source.php", [this](const testing_support::TestServer::Received&) {
        ++m_served;
        if (m_answers.empty())
            return testing_support::TestServer::Reply::text("");
        std::string answer = m_answers.front();
        m_answers.pop_front();
        return testing_support::TestServer::Reply::text(answer);
    });
}

ScriptedNetwork::~ScriptedNetwork() {
    // Clears the global ad server so a later test does not reach this server after it is gone.
    PennantServerSettings::setAdServer(std::nullopt);
}

std::shared_ptr<PennantView> ScriptedNetwork::requestBanner(std::weak_ptr<PennantDelegate> host) {
    return PennantViewInternal::create(std::move(host), m_container.environment());
}

void ScriptedNetwork::relaunch() {
    m_container.relaunch();
    // A new environment has none of the old renderers, so they are installed again.
    PennantRenderers::install(*m_container.environment());
}

// Every text ad points its click URL at /click and its icon at /icon.png, both served by this
// server.
void ScriptedNetwork::queueTextAd(const std::string& text) {
    queueAnswer(R"({"text":")" + text + R"(","6":"url","jsonp_url":")" + m_server->url("/click") +
                R"(","204":"/icon.png"})");
}

void ScriptedNetwork::queueImageBanner() {
    queueAnswer(R"({"banner":")" + m_server->url("/banner.png") + R"(","6":"url","18":"url","jsonp_url":")" +
                m_server->url("/click") + R"(","cpm_url":")" + m_server->url("/pixel") + R"("})");
}

std::size_t ScriptedNetwork::adRequests() const { return static_cast<std::size_t>(m_served); }
// Counts the hits on /pixel as the server records them, unlike adRequests(), which is counted by
// hand in the handler.
std::size_t ScriptedNetwork::pixelRequests() const { return m_server->countReceived("/pixel"); }

// Waits at most ten seconds.
bool runUntil(const std::function<bool()>& done) { return ads_test::runUntil(done, 10); }

} // namespace banner_test
