/*
 * Support code for the ad tests. TempContainer points the app container at a new temporary
 * directory, builds an environment over it, and removes the directory when destroyed.
 * DownloadOwner::attach wires a download's outcome callbacks to record into its owner. runUntil
 * and runReadyWork drive the main run loop, while parseQuery and pngBytes serve the test server
 * routes and checks.
 */
#include "tests/ads/core/AdsTestSupport.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"

#include <glib.h>

#include <filesystem>

namespace ads_test {

TempContainer::TempContainer() {
    // g_dir_make_tmp replaces the XXXXXX with a unique suffix and returns null on failure.
    gchar* made = g_dir_make_tmp("pennant-test-XXXXXX", nullptr);
    m_root = made ? made : "";
    // The name has been copied into the std::string, so the GLib buffer can be freed.
    g_free(made);
    // The root is set before the environment is created, so everything the environment stores
    // lands under it.
    core::Container::setRoot(m_root);
    m_environment = PennantEnvironment::create();
}

TempContainer::~TempContainer() {
    // The environment is released before its files are removed; the error_code overload keeps a
    // failed removal from throwing out of the destructor.
    m_environment.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void TempContainer::relaunch() {
    // The configuration is carried over, so settings such as the ad server address survive while
    // the rest of the environment is rebuilt.
    m_environment = PennantEnvironment::create(m_environment->configurationPointer());
}

std::string TempContainer::caches() const {
    return core::Container::cachesDirectory();
}

std::string TempContainer::documents() const {
    return core::Container::documentsDirectory();
}

std::shared_ptr<PennantURLDownload> DownloadOwner::attach(const std::shared_ptr<DownloadOwner>& owner) {
    auto download = PennantURLDownload::create();
    DownloadOwner* raw = owner.get();
    download->setDelegate(owner);
    download->setSuccessSelector([raw](PennantURLDownload& d) {
        raw->calls.push_back("success");
        raw->body = d.data().toString();
    });
    // A failure with no error object is recorded as code 0.
    download->setFailureSelector([raw](PennantURLDownload& d) {
        raw->calls.push_back("failure");
        raw->codes.push_back(d.error() ? d.error()->code : 0);
    });
    return download;
}

bool runUntil(const std::function<bool()>& done, double seconds) {
    return core::RunLoop::main().runUntil(done, seconds);
}

void runReadyWork() {
    // Each iteration is non-blocking and the loop stops at the first one that finds nothing to do;
    // the 1000 cap ends it if work keeps re-queuing itself.
    for (int i = 0; i < 1000 && core::RunLoop::main().iterate(false); ++i) {
    }
}

} // namespace ads_test

#include "platform/foundation/PercentEscaping.h"
#include "platform/graphics/Image.h"
#include "tests/ads/core/AdTestDoubles.h"

namespace ads_test {

// Splits on "&", then on the first "=", and percent-decodes both sides; a part that fails to
// decode becomes "?", a pair with no "=" gets an empty value, and a repeated key keeps its last
// value. For example, "a=1&b" gives {a: "1", b: ""}, and an empty query gives an empty map.
std::map<std::string, std::string> parseQuery(const std::string& query) {
    std::map<std::string, std::string> result;
    std::size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        const auto end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        const auto equals = pair.find('=');
        const auto key = core::PercentEscaping::unescape(pair.substr(0, equals)).value_or("?");
        const auto value = equals == std::string::npos
                               ? std::string()
                               : core::PercentEscaping::unescape(pair.substr(equals + 1)).value_or("?");
        result[key] = value;
        start = end + 1;
    }
    return result;
}

std::string pngBytes(int width, int height) {
    // A blank image of the given size, returned as its PNG bytes in a string.
    auto image = gfx::Image::create(gfx::Size(width, height));
    return image->encodePng().toString();
}

} // namespace ads_test
