// The demo catalog carries what the ad client needs, and a broken catalog is refused at start-up.
#include "server/Catalog.h"
#include "TestServer.h"
#include "platform/foundation/PropertyList.h"
#include "server/StringsTable.h"

#include <cairo.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

using namespace adserver;

namespace {

// Reads the whole file as bytes through its stream buffer; a file that cannot be opened yields an
// empty string rather than an error.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Width and height of a PNG file, or {0, 0} when it does not decode.
std::pair<int, int> pngSize(const std::filesystem::path& file) {
    // Cairo returns an error surface instead of null when the file is missing or is not a PNG, so
    // the status check decides the result and the surface is destroyed either way.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    std::pair<int, int> size{0, 0};
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
        size = {cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
    cairo_surface_destroy(surface);
    return size;
}

// Every text the ad client looks up through its localizer, keyed by the English wording.
const std::vector<std::string> kLocalizerKeys = {
    "",
    "Cancel",
    "Launch Safari",
    "Email link",
    "Whoops",
    "Ok",
    "Couldn't connect to that page.",
    "That page is too large to load.",
    "That page is not supported.",
    "That page is not secure.",
    "That file can't be displayed.",
    "That page could not be loaded.",
    "Call %@?",
    "Call",
    "Add %@ to your Address Book?",
    "Add",
};

// Restarts each search one past the previous hit, so overlapping matches count as well: "%%" holds
// "%" twice, and "%@" holds one "%" and one "%@".
size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Folder in which ad pictures, icons and string tables are looked up; static paths in the answers
// are resolved against it.
const std::filesystem::path kStatic = TestServer::demoCatalog() / "static";

} // namespace

TEST(DemoCatalogTest, EveryAdCarriesTheKeysOfItsKind) {
    // Walks every ad once, checking the keys its kind requires and collecting kinds and actions so
    // the end of the test can demand that the catalog covers them.
    auto catalog = Catalog::load(TestServer::demoCatalog());
    std::set<std::string> kinds, actions;
    for (const auto& ad : catalog.ads()) {
        SCOPED_TRACE(ad.id);
        const auto& answer = ad.answer;
        kinds.insert(ad.kind);
        actions.insert(ad.action());
        // Asserted rather than expected because the icon lookup below reads "6" as a string and
        // could not continue otherwise.
        ASSERT_TRUE(answer["6"].is_string());
        EXPECT_EQ(answer["jsonp_url"], "{base}/click/{id}");
        // The icon is named by "18" when present, otherwise by the "6" value itself; markup ads
        // skip the icon check further down.
        std::string iconName = answer.value("18", answer["6"].get<std::string>());
        if (ad.kind == "text") {
            EXPECT_TRUE(answer["text"].is_string());
            EXPECT_FALSE(answer.contains("banner"));
            EXPECT_FALSE(answer.contains("20"));
        } else if (ad.kind == "banner") {
            EXPECT_TRUE(answer.contains("banner"));
            EXPECT_EQ(answer["cpm_url"], "{base}/pixel/{id}/cpm");
            EXPECT_EQ(answer["tracking_pixel"], "{base}/pixel/{id}/tracking");
            std::string picture = answer["banner"];
            // Strips the 14-character "{base}/static/" prefix, so "{base}/static/iphone/b.png"
            // resolves to iphone/b.png under the static folder, and that picture must be exactly
            // 320 by 48.
            EXPECT_EQ(pngSize(kStatic / picture.substr(std::string("{base}/static/").size())),
                      std::make_pair(320, 48));
        } else if (ad.kind == "search") {
            EXPECT_TRUE(answer.contains("20"));
            // The client appends "&query=..." to it, so it must already hold a query.
            EXPECT_NE(answer["suggestion_url"].get<std::string>().find('?'), std::string::npos);
            EXPECT_TRUE(answer["21"].is_string());
            EXPECT_FALSE(ad.suggestions.empty());
        } else {
            ASSERT_EQ(ad.kind, "markup");
            ASSERT_TRUE(answer["markup"].is_object());
            EXPECT_TRUE(answer["markup"]["v"].is_array());
            for (const auto& [name, asset] : answer["markup"]["$"].items())
                EXPECT_TRUE(asset["u"].is_string()) << name;
        }
        if (answer.contains("204")) {
            // Drops the value's first eight characters before resolving it under the static
            // folder, so "/static/a.png" would become static/a.png; a width of zero means the
            // picture did not decode.
            auto size = pngSize(kStatic / answer["204"].get<std::string>().substr(8));
            EXPECT_GT(size.first, 0) << answer["204"];
            EXPECT_LE(size.second, 46) << "a text ad's picture fits the 48-point banner";
        }
        if (ad.kind != "markup") {
            EXPECT_GT(pngSize(kStatic / "iphone/img" / (iconName + ".png")).first, 0) << iconName;
        }
    }
    // The catalog must hold exactly these four kinds, no more and no fewer.
    EXPECT_EQ(kinds, (std::set<std::string>{"text", "banner", "search", "markup"}));
    for (const char* action : {"url", "canvas", "call", "contact", "app", "itunes"})
        EXPECT_TRUE(actions.count(action)) << action;
    // Besides covering every known action, at least one ad must carry an action outside that list.
    EXPECT_TRUE(std::any_of(actions.begin(), actions.end(), [](const std::string& a) {
        return !std::set<std::string>{"url", "canvas", "call", "contact", "app", "itunes"}.count(a);
    })) << "one ad should have an action the client does not know";
}

// The demo keeps a canvas ad whose title would break out of a quoted script string, so the canvas
// is always tried with one.
TEST(DemoCatalogTest, ACanvasTitleHoldsQuotesABackslashAndALineBreak) {
    auto catalog = Catalog::load(TestServer::demoCatalog());
    bool found = false;
    for (const auto& ad : catalog.ads()) {
        if (ad.action() != "canvas" || !ad.answer.contains("8"))
            continue;
        const auto title = ad.answer["8"].get<std::string>();
        // Only canvas ads with a "8" title take part, and found stays true once any single title
        // holds all four pieces, the "');" sequence included.
        found = found || (title.find("');") != std::string::npos && title.find('"') != std::string::npos &&
                          title.find('\\') != std::string::npos && title.find('\n') != std::string::npos);
    }
    EXPECT_TRUE(found);
}

TEST(DemoCatalogTest, ClickAnswersCarryWhatTheirActionNeeds) {
    auto catalog = Catalog::load(TestServer::demoCatalog());
    for (const auto& ad : catalog.ads()) {
        SCOPED_TRACE(ad.id);
        // Contact clicks carry a contact card and a fixed acquisition URL; every other action
        // needs a string redirect_url instead.
        const auto& click = ad.click;
        std::string action = ad.action();
        if (action == "contact") {
            ASSERT_TRUE(click["contact"].is_object());
            EXPECT_TRUE(click["contact"]["organization"].is_string());
            for (const char* map : {"phonenums", "emails", "addresses", "links"})
                EXPECT_TRUE(click["contact"][map].is_object()) << map;
            EXPECT_EQ(click["acquisition_url"], "{base}/acquisition/{id}");
        } else {
            ASSERT_TRUE(click["redirect_url"].is_string());
        }
        if (action == "call") {
            // rfind from position 0 can only match at the start, so this is a prefix test; the
            // size check then demands something after "tel:".
            EXPECT_EQ(click["redirect_url"].get<std::string>().rfind("tel:", 0), 0u);
            EXPECT_GT(click["redirect_url"].get<std::string>().size(), 4u);
            EXPECT_TRUE(click["acquisition_url"].is_string());
        }
    }
}

TEST(DemoCatalogTest, BrowserIconsArePictures) {
    // A width above zero shows that each file exists and decodes as a PNG.
    for (const char* name : {"back", "back_disable", "forward", "forward_disable"})
        EXPECT_GT(pngSize(kStatic / "iphone/browser" / (std::string(name) + ".png")).first, 0) << name;
}

TEST(DemoCatalogTest, EveryStringTableTranslatesEveryKeySafely) {
    // Each file in the strings folder is one language named by its stem, so en.strings counts as
    // "en".
    auto folder = kStatic / Catalog::kStringsFolder;
    std::set<std::string> languages;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        languages.insert(entry.path().stem().string());
        auto table = StringsTable::parse(readText(entry.path()));
        ASSERT_TRUE(table.ok()) << table.error;
        for (const auto& key : kLocalizerKeys) {
            auto it = table.entries.find(key);
            // Asserted because the checks below dereference the entry; a missing key stops this
            // file at once.
            ASSERT_NE(it, table.entries.end()) << "missing \"" << key << "\"";
            EXPECT_FALSE(it->second.empty()) << key;
            // The prompts use the translation as a format: it must take exactly the one argument.
            EXPECT_EQ(countOf(it->second, "%"), countOf(key, "%")) << key;
            // Both counts must match: for "Call %@?" that is one "%" and one "%@", so a
            // translation with an extra "%d" or a bare "%" fails the first check while the second
            // still passes.
            EXPECT_EQ(countOf(it->second, "%@"), countOf(key, "%@")) << key;
        }
    }
    EXPECT_TRUE(languages.count("en"));
    // English plus at least two other languages.
    EXPECT_GE(languages.size(), 3u);
}

TEST(DemoCatalogTest, TheClientsOwnReaderReadsEveryStringTableAlike) {
    for (const auto& entry : std::filesystem::directory_iterator(kStatic / Catalog::kStringsFolder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::string text = readText(entry.path());
        auto ours = StringsTable::parse(text);
        // Parses the same bytes with the client's property-list reader; equal sizes plus every one
        // of our entries found with an equal string means both readers produce the same table.
        auto theirs = core::PropertyList::read(core::Data::fromString(text));
        ASSERT_TRUE(theirs && theirs->isDictionary());
        EXPECT_EQ(theirs->dictionary().size(), ours.entries.size());
        for (const auto& [key, value] : ours.entries) {
            const core::Value* read = theirs->dictionary().find(std::string_view(key));
            ASSERT_TRUE(read && read->isString()) << key;
            EXPECT_EQ(read->utf8(), value);
        }
    }
}

class BrokenCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrently running test processes out of each other's folder;
        // each test starts with empty ads and strings folders, and TearDown removes the whole
        // tree.
        m_root = std::filesystem::temp_directory_path() / ("catalog-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_root / "ads");
        std::filesystem::create_directories(m_root / "static" / Catalog::kStringsFolder);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    void write(const std::string& relative, const std::string& text) {
        // The temporary stream flushes and closes at the end of the statement, so the file is
        // complete before the next load; an existing file is overwritten.
        std::ofstream(m_root / relative, std::ios::binary) << text;
    }

    // Returns the CatalogError message, or an empty string when the catalog loads; any other
    // exception escapes to the test.
    std::string loadError() {
        try {
            Catalog::load(m_root);
        } catch (const CatalogError& e) {
            return e.what();
        }
        return "";
    }

    std::filesystem::path m_root;
};

TEST_F(BrokenCatalogTest, RefusesWithTheFileAndTheFault) {
    // A text ad the test expects to load; most cases below change, drop or add a single key
    // relative to it.
    const std::string good =
        R"({"kind":"text","answer":{"6":"url","jsonp_url":"{base}/click/{id}","text":"t","204":"/p.png"},"click":{}})";
    struct Case {
        std::string ad;
        std::string error;
    } cases[] = {
        {"{", "not valid JSON"},
        {"[]", "must hold a JSON object"},
        {R"({"kind":"text","answer":{"jsonp_url":"u","text":"t","204":"/p"},"click":{}})", "\"6\""},
        {R"({"kind":"text","answer":{"6":"url","text":"t","204":"/p"},"click":{}})", "\"jsonp_url\""},
        {R"({"kind":"text","answer":{"6":"url","jsonp_url":"u","text":"t"},"click":{}})", "\"204\""},
        {R"({"kind":"banner","answer":{"6":"url","jsonp_url":"u"},"click":{}})", "\"banner\""},
        {R"({"kind":"search","answer":{"6":"url","jsonp_url":"u","204":"/p"},"click":{}})", "\"20\""},
        {R"({"kind":"markup","answer":{"6":"url","jsonp_url":"u","markup":[]},"click":{}})", "\"markup\""},
        {R"({"kind":"flash","answer":{"6":"url","jsonp_url":"u"},"click":{}})", "unknown kind"},
        {R"({"kind":"text","answer":{"6":"url","jsonp_url":"u","text":"t","204":7},"click":{}})",
         "must be a string"},
        {R"({"kind":"text","weight":-1,"answer":{"6":"url","jsonp_url":"u","text":"t","204":"/p"},"click":{}})",
         "\"weight\""},
        {R"({"kind":"text","answer":{"6":"url","jsonp_url":"u","text":"t","204":"/p"}})", "\"click\""},
        {R"({"kind":"text","id":"../x","answer":{"6":"url","jsonp_url":"u","text":"t","204":"/p"},"click":{}})",
         "\"id\""},
        {R"({"kind":"text","answr":{}})", "unknown key \"answr\""},
    };
    // Each case rewrites the same ads/ad.json, so the catalog holds only that one ad, and the
    // message must name both the file and the expected fault.
    for (const auto& c : cases) {
        write("ads/ad.json", c.ad);
        std::string error = loadError();
        EXPECT_NE(error.find("ad.json"), std::string::npos) << c.ad << " -> " << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.ad << " -> " << error;
    }

    write("ads/ad.json", good);
    // Restoring the good ad shows the folder loads again once the broken one is gone.
    EXPECT_EQ(loadError(), "");
    // A canvas title is any text: the client hands it to the page as an escaped string.
    write("ads/ad.json",
          R"({"kind":"text","answer":{"6":"canvas","8":"It's \"on\" \\ ');\n('\u2028","jsonp_url":"u",)"
          R"("text":"t","204":"/p"},"click":{}})");
    // The title mixes quotes, a backslash, "');", a line break and U+2028, and the ad still loads.
    EXPECT_EQ(loadError(), "");
    write("ads/ad.json", good);
    // Drops the opening brace of the good ad and prepends an explicit "id":"ad"; the test expects
    // that id to clash with ad.json, which declares none.
    write("ads/twin.json", R"({"id":"ad",)" + good.substr(1));
    EXPECT_NE(loadError().find("already has the id"), std::string::npos);
    std::filesystem::remove(m_root / "ads/twin.json");

    // The single entry is written without its closing semicolon, and the message must name the
    // offending file.
    write(std::string("static/") + Catalog::kStringsFolder + "/xx.strings", "\"Cancel\" = \"Nope\"");
    EXPECT_NE(loadError().find("xx.strings: not a string table"), std::string::npos);
    std::filesystem::remove(m_root / "static" / Catalog::kStringsFolder / "xx.strings");

    // With its only ad removed the ads folder is empty, which is refused on its own.
    std::filesystem::remove(m_root / "ads/ad.json");
    EXPECT_NE(loadError().find("no ads"), std::string::npos);
    // The lambda turns a thrown CatalogError into its message, or into an empty string if the
    // missing folder somehow loaded.
    EXPECT_NE(std::string([&] {
                  try {
                      Catalog::load(m_root / "missing");
                  } catch (const CatalogError& e) {
                      return std::string(e.what());
                  }
                  return std::string();
              }())
                  .find("no such catalog folder"),
              std::string::npos);
}

TEST_F(BrokenCatalogTest, RefusesAMarkupAdThatWouldFailToLoad) {
    // Wraps a markup value into an otherwise complete markup ad.
    auto ad = [](const std::string& markup) {
        return R"({"kind":"markup","answer":{"6":"url","jsonp_url":"u","markup":)" + markup +
               R"(},"click":{}})";
    };
    std::filesystem::create_directories(m_root / "static/iphone");
    // The file exists but is not a PNG; the last case expects such a picture to be tolerated.
    write("static/iphone/logo.png", "not really a picture, but there");
    struct Case {
        std::string markup;
        std::string error; // empty: the ad loads
    } cases[] = {
        {R"({"$": [], "v": []})", "failure $: the asset table is not a dictionary"},
        {R"({"$": {"logo": {"u": "{base}/static/iphone/missing.png"}}})", "failure $.logo"},
        {R"({"$": {"logo": {"u": "{base}/static/../ads/ad.json"}}})", "failure $.logo"},
        {R"({"$": {"logo": {"u": "http://elsewhere.invalid/logo.png"}}})", "failure $.logo"},
        // More than a client builds.
        {R"({"v": [)" +
             [] {
                 // Builds 1000 {"t": "P"} elements joined by commas, the first without a leading
                 // one.
                 std::string many;
                 for (int i = 0; i < 1000; ++i)
                     many += std::string(i ? "," : "") + R"({"t": "P"})";
                 return many;
             }() +
             "]}",
         "failure"},
        // Entries the client does not download, and a picture that does not decode, only lose
        // their elements.
        {R"({"$": {"logo": {"u": "{base}/static/iphone/logo.png"}, "odd": 1, "bare": {}},
             "v": [{"t": "i", "$": "logo"}]})",
         ""},
    };
    for (const auto& c : cases) {
        write("ads/ad.json", ad(c.markup));
        const std::string error = loadError();
        // An empty expected error means the ad must load; otherwise the message must contain
        // "would fail to load (" directly followed by the expected text.
        if (c.error.empty()) {
            EXPECT_EQ(error, "") << c.markup;
        } else {
            EXPECT_NE(error.find("would fail to load (" + c.error), std::string::npos)
                << c.markup << " -> " << error;
        }
    }
}
