#include "server/Catalog.h"

#include "server/MarkupLint.h"
#include "server/StringsTable.h"
#include "json/CJSONDeserializer.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace adserver {

namespace {

// Reads the whole file in binary mode so the bytes reach the JSON and string-table parsers
// unchanged; a file that cannot be opened throws CatalogError instead of yielding empty text.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw CatalogError(file.string() + ": cannot be read");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Accepts 1 to 64 ASCII letters, digits, '-' or '_'; the cast to unsigned char keeps bytes above
// 127 from comparing as negative.
bool validId(const std::string& id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

// A number or null under the key counts as missing, as does an empty string.
bool isNonEmptyString(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() && !it->get<std::string>().empty();
}

// Checks in a fixed order (JSON syntax, top-level object, known keys, id, kind, weight, answer,
// click, suggestions), and the first problem throws CatalogError naming the file.
CatalogAd readAd(const std::filesystem::path& file) {
    auto fail = [&](const std::string& why) { return CatalogError(file.string() + ": " + why); };
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(readFile(file));
    } catch (const nlohmann::json::parse_error& e) {
        throw fail(std::string("not valid JSON: ") + e.what());
    }
    if (!json.is_object())
        throw fail("an ad file must hold a JSON object");
    // Any other top-level key is refused, so a misspelled key stops loading; "comment" is accepted
    // and never read.
    static const std::set<std::string> known = {"id",    "kind",        "weight", "answer",
                                                "click", "suggestions", "comment"};
    for (const auto& [key, value] : json.items()) {
        if (!known.count(key))
            throw fail("unknown key \"" + key + "\"");
    }

    CatalogAd ad;
    ad.source = file;
    // Without an "id" key the file stem is the id, so ads/promo.json gives "promo"; a present but
    // non-string id becomes empty, which validId refuses.
    ad.id = json.contains("id") ? (json["id"].is_string() ? json["id"].get<std::string>() : "")
                                : file.stem().string();
    if (!validId(ad.id))
        throw fail("\"id\" must be 1 to 64 letters, digits, '-' or '_'");

    if (!json.contains("kind") || !json["kind"].is_string())
        throw fail("\"kind\" must be one of text, banner, search, markup");
    ad.kind = json["kind"].get<std::string>();

    // The range is checked as long long before narrowing to int, so a larger value is refused
    // instead of wrapping; without the key the weight stays at CatalogAd's default of 1.
    if (json.contains("weight")) {
        if (!json["weight"].is_number_integer() || json["weight"].get<long long>() < 0 ||
            json["weight"].get<long long>() > 1000000)
            throw fail("\"weight\" must be a whole number from 0 to 1000000");
        ad.weight = json["weight"].get<int>();
    }

    if (!json.contains("answer") || !json["answer"].is_object())
        throw fail("\"answer\" must be the ad answer object");
    ad.answer = json["answer"];
    // The kind itself is first rejected inside checkAnswer, after the generic answer checks.
    if (auto why = Catalog::checkAnswer(ad.kind, ad.answer); !why.empty())
        throw fail(why);

    if (!json.contains("click") || !json["click"].is_object())
        throw fail("\"click\" must be the click answer object");
    ad.click = json["click"];

    if (json.contains("suggestions")) {
        const auto& list = json["suggestions"];
        // The click answer is only required to be an object; suggestions, when present, must all
        // be strings before any is copied.
        if (!list.is_array() ||
            !std::all_of(list.begin(), list.end(), [](const auto& s) { return s.is_string(); }))
            throw fail("\"suggestions\" must be an array of strings");
        for (const auto& s : list)
            ad.suggestions.push_back(s.get<std::string>());
    }
    return ad;
}

// A markup ad is built the way a client would build it, from the catalog's own pictures; one that
// would fail to load there is refused here.
void checkMarkup(const CatalogAd& ad, const std::filesystem::path& staticRoot) {
    // The markup object is dumped back to JSON text and reread with the client-side deserializer,
    // so the lint sees the values that parser produces; checkAnswer has already made sure "markup"
    // exists and is an object.
    const auto markup =
        CJSONDeserializer::deserializer()->deserialize(core::Data::fromString(ad.answer["markup"].dump()));
    if (!markup)
        throw CatalogError(ad.source.string() + ": the markup cannot be read as the client reads it");
    const auto result = MarkupLint::lint(*markup, MarkupLint::catalogFetcher(staticRoot));
    if (result.fails)
        throw CatalogError(ad.source.string() + ": the markup ad would fail to load (" + result.failure() +
                           "); pennant-flex lint tells more");
}

// A missing strings folder is allowed; when present, each *.strings file directly inside it must
// parse, and other files are ignored.
void checkStringTables(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".strings")
            continue;
        auto table = StringsTable::parse(readFile(entry.path()));
        if (!table.ok())
            throw CatalogError(entry.path().string() + ": not a string table: " + table.error);
    }
}

} // namespace

// The first failing check is returned, in this order: object, non-empty "6", non-empty
// "jsonp_url", every value except "markup" a string, then the rules of the kind. So an answer of
// unknown kind that also lacks "6" reports the missing "6".
std::string Catalog::checkAnswer(const std::string& kind, const nlohmann::json& answer) {
    if (!answer.is_object())
        return "the answer must be a JSON object";
    // What the client refuses an ad without: an action and a click URL.
    if (!isNonEmptyString(answer, "6"))
        return "the answer needs its action kind under \"6\"";
    if (!isNonEmptyString(answer, "jsonp_url"))
        return "the answer needs a click URL under \"jsonp_url\"";
    for (const auto& [key, value] : answer.items()) {
        if (key != "markup" && !value.is_string())
            return "answer value \"" + key + "\" must be a string";
    }
    if (kind == "text") {
        if (!isNonEmptyString(answer, "text") || !isNonEmptyString(answer, "204"))
            return "a text ad needs \"text\" and its picture path under \"204\"";
        if (answer.contains("banner") || answer.contains("20") || answer.contains("markup"))
            return "a text ad carries no \"banner\", \"20\" or \"markup\"";
    } else if (kind == "banner") {
        if (!isNonEmptyString(answer, "banner"))
            return "an image banner needs its picture URL under \"banner\"";
        if (answer.contains("20") || answer.contains("markup"))
            return "an image banner carries no \"20\" or \"markup\"";
    } else if (kind == "search") {
        // A search ad is recognised by the presence of "20" alone; the loop above already required
        // its value to be a string.
        if (!answer.contains("20"))
            return "a search ad is marked by \"20\"";
        if (!isNonEmptyString(answer, "banner") && !isNonEmptyString(answer, "204"))
            return "a search ad needs its tile picture under \"banner\" or \"204\"";
        if (answer.contains("markup"))
            return "a search ad carries no \"markup\"";
    } else if (kind == "markup") {
        if (!answer.contains("markup") || !answer["markup"].is_object())
            return "a markup ad needs its markup object under \"markup\"";
    } else {
        return "unknown kind \"" + kind + "\" (text, banner, search, markup)";
    }
    return {};
}

// The canonical path makes every later path (ads, static, landing) absolute, with no symlinks or
// dot segments.
Catalog Catalog::load(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        throw CatalogError(folder.string() + ": no such catalog folder");
    Catalog catalog;
    catalog.m_root = std::filesystem::canonical(folder);
    if (!std::filesystem::is_directory(catalog.m_root / "ads", ec))
        throw CatalogError(folder.string() + ": the catalog has no ads/ folder");

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(catalog.m_root / "ads")) {
        if (entry.path().extension() == ".json")
            files.push_back(entry.path());
    }
    // Sorting fixes file-name order regardless of directory iteration order and makes duplicate
    // reports predictable: if a.json has id "b" and b.json has no id, b.json is the one refused.
    std::sort(files.begin(), files.end());
    std::set<std::string> ids;
    for (const auto& file : files) {
        CatalogAd ad = readAd(file);
        if (!ids.insert(ad.id).second)
            throw CatalogError(file.string() + ": another ad already has the id \"" + ad.id + "\"");
        // Markup is linted only after the id is known to be unique.
        if (ad.kind == "markup")
            checkMarkup(ad, catalog.staticRoot());
        catalog.m_ads.push_back(std::move(ad));
    }
    // Checked after the loop, so a folder holding only non-JSON files is refused as well.
    if (catalog.m_ads.empty())
        throw CatalogError((catalog.m_root / "ads").string() + ": no ads (*.json) in the catalog");
    checkStringTables(catalog.staticRoot() / kStringsFolder);
    return catalog;
}

// Linear search in file-name order; the pointer refers into m_ads, and nullptr means no ad has
// that id.
const CatalogAd* Catalog::find(std::string_view id) const {
    for (const auto& ad : m_ads) {
        if (ad.id == id)
            return &ad;
    }
    return nullptr;
}

} // namespace adserver
