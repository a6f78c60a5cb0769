#pragma once

// The boundary between the web view and the web engine's plugin (a shared library loaded on the
// first web view, so that launching never loads the engine). Both sides are built from this
// header alone: the plugin links none of our libraries and reaches us only through PageClient.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

typedef struct _cairo cairo_t;

namespace web::engine {

// What a navigation is, as the engine tells it.
enum class NavigationKind { Link, FormSubmission, BackForward, Reload, FormResubmission, Other };

struct Navigation {
    std::string url;
    NavigationKind kind = NavigationKind::Other;
    std::string method;     // "GET", "POST", ...
    bool newWindow = false; // target=_blank or window.open
};

struct Failure {
    std::string domain; // the GError domain's name
    int code = 0;
    std::string message;
    std::string url;
};

// A navigation or response waiting to be allowed or refused. Destroying it unanswered refuses.
class Decision {
public:
    virtual ~Decision() = default;
    virtual void allow() = 0;
    virtual void refuse() = 0;
};

// How the engine reports to the view; called on the main loop, from inside the engine's own
// signal handlers, so an implementation only records and queues: it must not destroy the page.
class PageClient {
public:
    virtual ~PageClient() = default;
    virtual void decideNavigation(const Navigation& navigation, std::unique_ptr<Decision> decision) = 0;
    // The main resource's answer; `expectedLength` is -1 when unknown; `showable` is false for
    // content the engine cannot display or that is sent as an attachment.
    virtual void decideResponse(std::int64_t expectedLength, bool showable,
                                std::unique_ptr<Decision> decision) = 0;
    virtual void loadStarted(const std::string& url) = 0;
    virtual void loadCommitted(const std::string& url) = 0;
    virtual void loadFinished() = 0;
    virtual void loadFailed(const Failure& failure) = 0;
    // The main resource arrived in full: its size in bytes.
    virtual void mainResourceLoaded(std::uint64_t bytes) = 0;
    // The page's pixels changed.
    virtual void contentChanged() = 0;
};

enum class CacheMode { Normal, Revalidate, PreferCache, CacheOnly, Bypass };
enum class PointerPhase { Down, Move, Up };

// One page: a web view in an offscreen window.
class Page {
public:
    virtual ~Page() = default;
    virtual void load(const std::string& url, CacheMode cacheMode) = 0;
    virtual void stop() = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool isLoading() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual std::string url() const = 0;
    // `done` gets the result as text and whether the script ran without error.
    virtual void evaluate(const std::string& script,
                          std::function<void(bool ok, const std::string& text)> done) = 0;

    virtual void setSize(int width, int height) = 0;
    virtual void setScalesToFit(bool scales) = 0;
    // Paints the page's pixels at (0, 0) in the context's user space.
    virtual void paint(cairo_t* cr) = 0;
    virtual void pointer(PointerPhase phase, double x, double y, std::uint32_t time) = 0;
    virtual void scroll(double x, double y, double dx, double dy, std::uint32_t time) = 0;
    // A typed character (UTF-32); '\b' deletes backwards, '\n' is Return.
    virtual void key(std::uint32_t character, std::uint32_t time) = 0;
    // Whether typing goes to the page.
    virtual void setFocused(bool focused) = 0;
};

struct EngineSettings {
    std::string dataDirectory; // the engine's private data and caches
    std::string cacheDirectory;
};

class Engine {
public:
    virtual ~Engine() = default;
    // Null when no page can be made (no display); `reason` then says why.
    virtual std::unique_ptr<Page> createPage(PageClient& client, std::string& reason) = 0;
};

// The plugin's entry point: the process-wide engine (never destroyed), or null with `reason` set.
using CreateEngineFunction = Engine* (*)(const EngineSettings& settings, std::string& reason);
constexpr const char* kCreateEngineSymbol = "pelmo_web_create_engine";

} // namespace web::engine
