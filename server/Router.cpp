/*
 * Dispatches a request by its path to one handler, and each handler builds a ServerResponse tagged
 * with a kind and, where an ad is involved, its id. Ad answers come from a weighted rotation over
 * the whole catalog, or in test mode from a per-action rotation built in the constructor. Ad,
 * click and landing answers fill the "{base}", "{id}" and "{query}" placeholders from the request.
 * File routes go through SafePath, so only files below the catalog's static and landing folders
 * are served. The rotations keep state, so route is not const and successive ad requests get
 * different ads.
 */
#include "server/Router.h"

#include "server/Placeholders.h"
#include "server/QueryString.h"
#include "server/SafePath.h"

#include <charconv>
#include <fstream>
#include <glib.h>
#include <sstream>

namespace adserver {

namespace {

// Suggestions are tested in catalog order and only the first ten matches are kept.
constexpr size_t kMaxSuggestions = 10;

// compare clamps the count to the text's length, so a text shorter than the prefix compares
// unequal instead of matching.
bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The size check comes first because text.size() - suffix.size() would wrap around for a short
// text.
bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads in binary mode so image bytes and line endings arrive exactly as stored.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Looks only at the extension, matched case-sensitively, so "a.PNG" falls back to
// application/octet-stream.
std::string contentTypeFor(const std::filesystem::path& file) {
    static const std::map<std::string, std::string> types = {
        {".png", "image/png"},
        {".gif", "image/gif"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".strings", "text/plain; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".svg", "image/svg+xml"},
    };
    auto it = types.find(file.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

// The body is {"error": message}, and the same message is set as the response note.
ServerResponse jsonError(int status, const std::string& message, const std::string& kind) {
    auto response = ServerResponse::json(status, nlohmann::json{{"error", message}}, kind);
    response.note = message;
    return response;
}

// The Allow header repeats the permitted methods, as HTTP expects alongside a 405.
ServerResponse methodNotAllowed(const std::string& allowed, const std::string& kind) {
    auto response = ServerResponse::text(405, "method not allowed here; use " + allowed + "\n", kind);
    response.headers["Allow"] = allowed;
    return response;
}

// HEAD is accepted wherever GET is, and the handlers here build the same response for both.
bool isReadMethod(const std::string& method) {
    return method == "GET" || method == "HEAD";
}

// A refused path gives 400 and a missing file gives 404, so a client can tell a rejected path from
// an absent file. Only an Ok result reaches the disk read.
ServerResponse fileResponse(const SafePath::Result& found, const std::string& kind) {
    if (found.status == SafePath::Status::Refused)
        return ServerResponse::text(400, "refused path\n", kind);
    if (found.status == SafePath::Status::NotFound)
        return ServerResponse::text(404, "no such file\n", kind);
    ServerResponse response;
    response.kind = kind;
    response.contentType = contentTypeFor(found.file);
    response.body = readFile(found.file);
    return response;
}

// Uses GLib's Unicode case folding so that suggestion prefixes match regardless of case beyond
// ASCII, for example "Ä" and "ä".
std::string casefold(const std::string& text) {
    char* folded = g_utf8_casefold(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = folded ? folded : "";
    g_free(folded);
    return out;
}

// Escapes the five characters that are special in HTML text and attribute values, so a value taken
// from the request cannot alter the markup around it.
std::string htmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// The catalog index goes into each entry and is handed back by next(), so the order of ads() must
// stay as it was at construction.
std::vector<Rotation::Entry> rotationEntries(const std::vector<CatalogAd>& ads) {
    std::vector<Rotation::Entry> entries;
    for (size_t i = 0; i < ads.size(); ++i)
        entries.push_back({i, ads[i].weight});
    return entries;
}

// One rotation per action the catalog has, made up front so that the actions clients ask for
// cannot make the table grow. In test mode every ad of the action takes part, those kept out of
// the normal rotation (weight 0) included.
std::map<std::string, Rotation> testRotations(const std::vector<CatalogAd>& ads) {
    std::map<std::string, std::vector<Rotation::Entry>> byAction;
    for (size_t i = 0; i < ads.size(); ++i)
        byAction[ads[i].action()].push_back({i, std::max(1, ads[i].weight)});
    std::map<std::string, Rotation> rotations;
    for (auto& [action, entries] : byAction)
        rotations.emplace(action, Rotation(std::move(entries)));
    return rotations;
}

} // namespace

const std::string& Router::pixelGif() {
    // A transparent 1x1 GIF89a: header, logical screen with a two-colour table, a graphic control
    // extension marking colour 0 transparent, one image of one pixel, trailer.
    static const std::string gif = [] {
        const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04,
                                       0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                       0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
        // sizeof counts the array's bytes, and the (pointer, length) constructor keeps the
        // embedded zero bytes, where a C-string constructor would stop at the first one.
        return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }();
    return gif;
}

// This relies on declaration order: m_catalog is declared first, so it has been moved in before
// the rotations read its ads().
Router::Router(Catalog catalog)
    : m_catalog(std::move(catalog)), m_rotation(rotationEntries(m_catalog.ads())),
      m_testRotations(testRotations(m_catalog.ads())) {}

// The offsets passed to substr equal each prefix's length, so for example "/click/a7" hands "a7"
// to click.
ServerResponse Router::route(const ServerRequest& request) {
    const std::string& path = request.path;
    if (path == "/ad_source.php")
        return adRequest(request);
    if (startsWith(path, "/click/"))
        return click(request, path.substr(7));
    if (startsWith(path, "/pixel/"))
        return isReadMethod(request.method) ? pixel(path.substr(7)) : methodNotAllowed("GET", "pixel");

    const std::string stringsPrefix = std::string("/static/") + Catalog::kStringsFolder + "/";
    if (startsWith(path, stringsPrefix))
        return isReadMethod(request.method) ? strings(path.substr(stringsPrefix.size()))
                                            : methodNotAllowed("GET", "strings");
    // This check must stay after the strings check, because every strings path also starts with
    // "/static/".
    if (startsWith(path, "/static/"))
        return staticFile(request, path.substr(8));
    if (startsWith(path, "/landing/"))
        return landing(request, path.substr(9));
    if (path == "/suggest")
        return isReadMethod(request.method) ? suggest(request) : methodNotAllowed("GET", "suggest");
    if (startsWith(path, "/store/"))
        return isReadMethod(request.method) ? store(request, path.substr(7))
                                            : methodNotAllowed("GET", "store");
    if (startsWith(path, "/acquisition/"))
        return isReadMethod(request.method) ? acquisition(path.substr(13))
                                            : methodNotAllowed("GET", "acquisition");
    return ServerResponse::text(404, "nothing here\n", "not_found");
}

// Requires a non-empty publisher "s". Only m=test together with a non-empty test_action draws from
// that action's rotation, and anything else uses the main rotation. Either way the rotation it
// draws from advances.
ServerResponse Router::adRequest(const ServerRequest& request) {
    if (!isReadMethod(request.method))
        return methodNotAllowed("GET", "ad_request");
    auto publisher = request.query.find("s");
    if (publisher == request.query.end() || publisher->second.empty())
        return jsonError(400, "the ad request names no publisher (\"s\")", "ad_request");

    std::optional<size_t> chosen;
    auto mode = request.query.find("m");
    auto testAction = request.query.find("test_action");
    if (mode != request.query.end() && mode->second == "test" && testAction != request.query.end() &&
        !testAction->second.empty()) {
        const std::string& action = testAction->second;
        auto it = m_testRotations.find(action);
        if (it != m_testRotations.end())
            chosen = it->second.next();
        // Covers both an action the catalog does not have and a rotation that yields nothing.
        if (!chosen)
            return jsonError(404, "no test ad with the action \"" + action + "\"", "ad_request");
    } else {
        chosen = m_rotation.next();
        if (!chosen)
            return jsonError(404, "no ad in the rotation (every weight is 0)", "ad_request");
    }

    const CatalogAd& ad = m_catalog.ads()[*chosen];
    Placeholders placeholders({{"base", request.baseUrl}, {"id", ad.id}});
    auto response = ServerResponse::json(200, placeholders.apply(ad.answer), "ad_request");
    // no-store keeps clients from reusing an answer, because each request should draw from the
    // rotation afresh.
    response.headers["Cache-Control"] = "no-store";
    response.adId = ad.id;
    return response;
}

ServerResponse Router::click(const ServerRequest& request, const std::string& id) {
    if (request.method != "GET" && request.method != "POST")
        return methodNotAllowed("GET, POST", "click");
    const CatalogAd* ad = m_catalog.find(id);
    if (!ad)
        return jsonError(404, "no ad \"" + id + "\"", "click");
    // The search screen sends the typed query in the click body; a click answer may carry it on
    // to its landing page as "{query}".
    std::string query;
    if (!request.body.empty()) {
        // Parsed with exceptions turned off: a malformed body gives a discarded value instead of
        // throwing, and then no query is taken.
        auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_object() && body.contains("query") && body["query"].is_string())
            query = body["query"].get<std::string>();
    }
    Placeholders placeholders(
        {{"base", request.baseUrl}, {"id", ad->id}, {"query", QueryString::percentEncode(query)}});
    auto response = ServerResponse::json(200, placeholders.apply(ad->click), "click");
    response.headers["Cache-Control"] = "no-store";
    response.adId = ad->id;
    return response;
}

// rest has the form "<id>/<which>": "a7/cpm" gives id "a7" and which "cpm". Only a known id with
// "cpm" or "tracking" gets the GIF, and which becomes the note.
ServerResponse Router::pixel(const std::string& rest) {
    size_t slash = rest.find('/');
    std::string id = rest.substr(0, slash);
    std::string which = slash == std::string::npos ? "" : rest.substr(slash + 1);
    if (!m_catalog.find(id) || (which != "cpm" && which != "tracking"))
        return ServerResponse::text(404, "no such pixel\n", "pixel");
    ServerResponse response;
    response.kind = "pixel";
    response.contentType = "image/gif";
    response.body = pixelGif();
    response.headers["Cache-Control"] = "no-store";
    response.adId = id;
    response.note = which;
    return response;
}

ServerResponse Router::staticFile(const ServerRequest& request, const std::string& rest) {
    // The canvas page gets its own kind. The method check comes after it, so a refused method is
    // also reported under that kind.
    std::string kind = rest == "iphone/canvas.html" ? "canvas" : "asset";
    if (!isReadMethod(request.method))
        return methodNotAllowed("GET", kind);
    return fileResponse(SafePath::resolve(m_catalog.staticRoot(), rest), kind);
}

ServerResponse Router::strings(const std::string& file) {
    auto folder = m_catalog.staticRoot() / Catalog::kStringsFolder;
    auto found = SafePath::resolve(folder, file);
    // The fallback is tried only for a missing .strings file, never a refused one. For
    // "pt_BR.strings", 8 characters are cut to give "pt_BR", cut is 2, and "pt.strings" is
    // resolved. A name that starts with a separator (cut 0) gets no fallback.
    if (found.status == SafePath::Status::NotFound && endsWith(file, ".strings")) {
        // A regional variant ("de-DE", "pt_BR") gets the table of its language when it has
        // none of its own.
        std::string language = file.substr(0, file.size() - 8);
        size_t cut = language.find_first_of("-_");
        if (cut != std::string::npos && cut > 0)
            found = SafePath::resolve(folder, language.substr(0, cut) + ".strings");
    }
    return fileResponse(found, "strings");
}

ServerResponse Router::landing(const ServerRequest& request, const std::string& rest) {
    if (!isReadMethod(request.method))
        return methodNotAllowed("GET", "landing");
    auto response = fileResponse(SafePath::resolve(m_catalog.landingRoot(), rest), "landing");
    // Only successful HTML pages are rewritten, so images and error bodies are sent byte for byte.
    if (response.status == 200 && startsWith(response.contentType, "text/html"))
        response.body = Placeholders({{"base", request.baseUrl}}).apply(response.body);
    return response;
}

// A missing or unknown ad gives 404. A missing or empty query gives an empty data array rather
// than every suggestion.
ServerResponse Router::suggest(const ServerRequest& request) {
    auto adParam = request.query.find("ad");
    const CatalogAd* ad = adParam == request.query.end() ? nullptr : m_catalog.find(adParam->second);
    if (!ad)
        return jsonError(404, "no ad to suggest for (\"ad\")", "suggest");
    nlohmann::json data = nlohmann::json::array();
    auto typed = request.query.find("query");
    if (typed != request.query.end() && !typed->second.empty()) {
        std::string prefix = casefold(typed->second);
        for (const auto& suggestion : ad->suggestions) {
            // Both sides are casefolded, so "PIZ" matches "pizza". The size check stops adding
            // once ten have been found.
            if (data.size() < kMaxSuggestions && startsWith(casefold(suggestion), prefix))
                data.push_back(suggestion);
        }
    }
    auto response = ServerResponse::json(200, nlohmann::json{{"data", data}}, "suggest");
    response.adId = ad->id;
    return response;
}

ServerResponse Router::store(const ServerRequest& request, const std::string& rest) {
    // An affiliate link's way to the store: /store/redirect/<n> takes n hops through this server
    // to /store/view, the canonical store link, which hands over to /store/app, the page a store
    // would show. A client that follows the chain ends with /store/view as the last address that
    // redirected.
    std::string query = request.rawQuery.empty() ? "" : "?" + request.rawQuery;
    // Every hop carries the incoming raw query forward, so parameters such as id reach /store/app.
    // The Location is also HTML-escaped into a small body for clients that display it.
    auto redirect = [&](const std::string& to) {
        ServerResponse response;
        response.kind = "store";
        response.status = 302;
        response.headers["Location"] = request.baseUrl + to + query;
        response.contentType = "text/html; charset=utf-8";
        response.body = "<a href=\"" + htmlEscape(response.headers["Location"]) + "\">moved</a>\n";
        return response;
    };
    if (startsWith(rest, "redirect/")) {
        std::string number = rest.substr(9);
        int hops = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), hops);
        // from_chars must consume the whole segment, and the count must lie between 1 and
        // kMaxStoreHops. "3" redirects to /store/redirect/2, then to 1, then to /store/view, while
        // "3x", "0" and "11" all give 404.
        if (ec != std::errc() || end != number.data() + number.size() || hops < 1 || hops > kMaxStoreHops)
            return ServerResponse::text(404, "no such store redirect\n", "store");
        return redirect(hops > 1 ? "/store/redirect/" + std::to_string(hops - 1) : "/store/view");
    }
    if (rest == "view")
        return redirect("/store/app");
    if (rest == "app") {
        auto id = request.query.find("id");
        // The id arrives already percent-decoded from the query, so it is HTML-escaped before
        // going into the page.
        std::string app = id == request.query.end() ? "an application" : id->second;
        ServerResponse response;
        response.kind = "store";
        response.contentType = "text/html; charset=utf-8";
        response.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Store</title></head>"
                        "<body><h1>Store</h1><p>Here the store would show " +
                        htmlEscape(app) + ".</p></body></html>\n";
        return response;
    }
    return ServerResponse::text(404, "no such store page\n", "store");
}

// Answers recorded: true for any known id and keeps no state of its own. The response's adId
// identifies the ad.
ServerResponse Router::acquisition(const std::string& id) {
    if (!m_catalog.find(id))
        return jsonError(404, "no ad \"" + id + "\"", "acquisition");
    auto response = ServerResponse::json(200, nlohmann::json{{"recorded", true}, {"ad", id}}, "acquisition");
    response.adId = id;
    return response;
}

} // namespace adserver
