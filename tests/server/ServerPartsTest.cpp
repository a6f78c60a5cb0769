// The server's small parts, without sockets.
#include "server/EventLog.h"
#include "server/FaultInjector.h"
#include "server/FaultRule.h"
#include "server/Placeholders.h"
#include "server/QueryString.h"
#include "server/Rotation.h"
#include "server/SafePath.h"
#include "server/ServerOptions.h"
#include "server/StringsTable.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

using namespace adserver;

// The trailing "&&" adds no entry, and "bare" without "=" maps to an empty value.
TEST(QueryStringTest, DecodesPairsAsTheClientWritesThem) {
    auto query =
        QueryString::parse("s=pub1&d%5Bcoord%5D=1.5,2.5&k=a%20b&plus=c++&empty=&bare&s=pub2&bad=%zz&&");
    std::map<std::string, std::string> expected = {
        {"s", "pub2"},           // the later pair wins
        {"d[coord]", "1.5,2.5"}, // escaped brackets in keys
        {"k", "a b"},
        {"plus", "c++"}, // a plus is a plus, not a space
        {"empty", ""},
        {"bare", ""},
        {"bad", "%zz"}, // kept as sent rather than lost
    };
    EXPECT_EQ(query, expected);
    // Every byte outside the unreserved set is escaped in upper-case hex, and a two-byte UTF-8
    // character becomes two escapes.
    EXPECT_EQ(QueryString::percentEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

TEST(SafePathTest, ServesOnlyFilesInsideTheRoot) {
    // The process id in the folder name keeps concurrent runs apart. The tree holds a file inside
    // the base, a file outside it, and a link inside that points out.
    auto root = std::filesystem::temp_directory_path() / ("safepath-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "inside" / "sub");
    std::ofstream(root / "inside" / "sub" / "a.txt") << "a";
    std::ofstream(root / "secret.txt") << "secret";
    std::filesystem::create_symlink(root / "secret.txt", root / "inside" / "link.txt");
    auto base = root / "inside";

    struct Case {
        const char* path;
        SafePath::Status expected;
    } cases[] = {
        {"sub/a.txt", SafePath::Status::Ok},
        {"sub/%61.txt", SafePath::Status::Ok},
        {"sub/missing.txt", SafePath::Status::NotFound},
        {"sub", SafePath::Status::NotFound}, // a folder is not a file
        {"../secret.txt", SafePath::Status::Refused},
        {"%2e%2e/secret.txt", SafePath::Status::Refused},
        {"sub/..%2f..%2fsecret.txt", SafePath::Status::Refused},
        {"sub/./a.txt", SafePath::Status::Refused},
        {"/etc/passwd", SafePath::Status::Refused},
        {"%2fetc%2fpasswd", SafePath::Status::Refused},
        {"sub//a.txt", SafePath::Status::Refused},
        {"sub/a.txt%00.png", SafePath::Status::Refused},
        {"sub\\..\\..\\secret.txt", SafePath::Status::Refused},
        {"sub/%5c..%5csecret.txt", SafePath::Status::Refused},
        {"sub/%zz", SafePath::Status::Refused},
        {"", SafePath::Status::Refused},
        {"link.txt", SafePath::Status::Refused}, // a link that leads out
    };
    // Percent escapes are decoded before the checks, so "%61" resolves like its plain letter,
    // while encoded dots, slashes and backslashes are refused like literal ones. Dot segments,
    // empty segments, a NUL, a bad escape, an absolute path and an empty path are refused too.
    for (const auto& c : cases) {
        auto result = SafePath::resolve(base, c.path);
        EXPECT_EQ(result.status, c.expected) << c.path;
    }
    // On success the returned file is the fully resolved path, so it is compared with the
    // canonical form of the expected file.
    EXPECT_EQ(SafePath::resolve(base, "sub/a.txt").file, std::filesystem::canonical(base / "sub" / "a.txt"));
    std::filesystem::remove_all(root);
}

TEST(RotationTest, ChoosesEachEntryByWeightSpreadOut) {
    Rotation rotation({{10, 3}, {20, 0}, {30, 1}, {40, 2}});
    // Smooth weighted round-robin: the heavy entry is not served three times in a row.
    std::vector<size_t> firstWindow;
    for (int i = 0; i < 6; ++i)
        firstWindow.push_back(*rotation.next());
    // With weights 3, 1, 2 (total 6), smooth weighted round-robin adds each weight and takes the
    // largest running value, minus 6. The currents after the first pick are 10:-3, 30:1, 40:2; the
    // second pick takes 40 at 4. At step three 10 and 30 tie at 3 and the earlier entry wins,
    // giving this sequence. The weight-0 entry 20 never comes up.
    EXPECT_EQ(firstWindow, (std::vector<size_t>{10, 40, 10, 30, 40, 10}));
    std::map<size_t, int> counts;
    for (int i = 0; i < 600; ++i)
        ++counts[*rotation.next()];
    // After each six picks all running values are back to zero, so 600 picks make 100 full cycles:
    // 300, 100 and 200.
    EXPECT_EQ(counts, (std::map<size_t, int>{{10, 300}, {30, 100}, {40, 200}}));

    // A rotation whose only weight is zero counts as empty, and next() yields nothing.
    Rotation nothing({{1, 0}});
    EXPECT_TRUE(nothing.empty());
    EXPECT_FALSE(nothing.next());
}

TEST(FaultRuleTest, ReadsCommandLineSpecs) {
    auto rule = FaultRule::fromSpec("/ad_source.php:status=503,count=2");
    EXPECT_EQ(rule.path, "/ad_source.php");
    EXPECT_EQ(rule.status, 503);
    EXPECT_EQ(rule.count, 2);

    // A bare "garbage" takes 64 bytes, and a spec without count gets -1. A trailing "*" makes the
    // path a prefix ending in "/", so "/statics" does not match, while a path without "*" matches
    // only exactly.
    rule = FaultRule::fromSpec("/static/*:delay=1.5,truncate=10,garbage,drop");
    EXPECT_DOUBLE_EQ(rule.delay, 1.5);
    EXPECT_EQ(rule.truncate, 10u);
    EXPECT_EQ(rule.garbage, 64u);
    EXPECT_TRUE(rule.drop);
    EXPECT_EQ(rule.count, -1);
    EXPECT_TRUE(rule.matches("/static/iphone/img/url.png"));
    EXPECT_FALSE(rule.matches("/statics"));
    EXPECT_FALSE(FaultRule::fromSpec("/a:drop").matches("/a/b"));

    // Refused: no options, a path without a leading slash, an empty or valueless option, statuses
    // 99, 100, 199 and 600, a non-numeric status, a negative or NaN delay, count 0, drop with a
    // value, an unknown option and a negative truncate.
    for (const char* bad : {"/a", "a:drop", "/a:", "/a:status", "/a:status=99", "/a:status=100",
                            "/a:status=199", "/a:status=600", "/a:status=x", "/a:delay=-1", "/a:delay=nan",
                            "/a:count=0", "/a:drop=1", "/a:explode", "/a:truncate=-5"}) {
        EXPECT_THROW(FaultRule::fromSpec(bad), std::invalid_argument) << bad;
    }
}

TEST(FaultRuleTest, ReadsAdminJsonAndRefusesMistakes) {
    auto rule = FaultRule::fromJson(nlohmann::json::parse(R"({"path":"/click/*","garbage":12,"count":1})"));
    EXPECT_EQ(rule.garbage, 12u);
    // toJson and fromJson must round-trip to the same JSON.
    EXPECT_EQ(FaultRule::fromJson(rule.toJson()).toJson(), rule.toJson());

    // Refused: a non-object, a missing path, a path with no effect, a misspelled key, a string
    // delay, a numeric drop, a fractional status, status 101 and a boolean garbage.
    for (const char* bad :
         {R"([])", R"({"status":500})", R"({"path":"/a"})", R"({"path":"/a","stauts":500})",
          R"({"path":"/a","delay":"1"})", R"({"path":"/a","drop":1})", R"({"path":"/a","status":500.5})",
          R"({"path":"/a","status":101})", R"({"path":"/a","garbage":false})"}) {
        EXPECT_THROW(FaultRule::fromJson(nlohmann::json::parse(bad)), std::invalid_argument) << bad;
    }
}

TEST(StringsTableTest, AcceptsAndRefusesWhatTheClientDoes) {
    // The input has a byte-order mark, a block and a line comment, an empty key, escaped quotes,
    // newline and backslash, a UTF-8 key, and unquoted words.
    auto table = StringsTable::parse("\xEF\xBB\xBF/* header\n comment */\n"
                                     "\"\" = \"ads by Pennant\"; // the label\n"
                                     "\"Say \\\"hi\\\"\"=\"Dis \\\"salut\\\"\\n\\\\\";\n"
                                     "\"Caf\xC3\xA9\" = \"\";\n"
                                     "word = other;\n");
    ASSERT_TRUE(table.ok()) << table.error;
    EXPECT_EQ(
        table.entries,
        (std::map<std::string, std::string>{
            {"", "ads by Pennant"}, {"Say \"hi\"", "Dis \"salut\"\n\\"}, {"Café", ""}, {"word", "other"}}));
    // The XML form is a table too when every value is a text.
    auto xml = StringsTable::parse("<plist><dict><key>a</key><string>b</string></dict></plist>");
    ASSERT_TRUE(xml.ok()) << xml.error;
    EXPECT_EQ(xml.entries.at("a"), "b");

    // Each text fails and leaves no partial entries: a missing semicolon, a missing "=", an
    // unterminated string, an unclosed comment, a value that is not UTF-8, and plist forms whose
    // root is not a dict or whose value is not a string.
    for (const char* text : {
             "\"a\" = \"b\"",
             "\"a\" \"b\";",
             "\"a\" = \"b;\n",
             "/* open",
             "\"a\" = \"\xff\";",
             "<plist><array><string>a</string></array></plist>",
             "<plist><dict><key>a</key><integer>1</integer></dict></plist>",
         }) {
        auto bad = StringsTable::parse(text);
        EXPECT_FALSE(bad.ok()) << text;
        EXPECT_TRUE(bad.entries.empty()) << text;
    }
    // Text one byte over kMaxBytes is refused even when it is only spaces.
    EXPECT_FALSE(StringsTable::parse(std::string(StringsTable::kMaxBytes + 1, ' ')).ok());
}

TEST(PlaceholdersTest, FillsStringsAtAnyDepthOnce) {
    Placeholders placeholders({{"base", "http://h:1"}, {"id", "{base}"}});
    auto document = nlohmann::json::parse(
        R"({"{base}": "{base}/x", "list": ["{id}", 3, "{nope} {base"], "deep": {"u": "a{base}b{base}"}})");
    // Only string values are filled; object keys stay as written. Filling is one pass, so "{id}"
    // becomes "{base}" and is not expanded again. Unknown names and an unclosed brace stay, and
    // each occurrence in one string is replaced.
    auto filled = placeholders.apply(document);
    EXPECT_EQ(filled,
              nlohmann::json::parse(R"({"{base}": "http://h:1/x", "list": ["{base}", 3, "{nope} {base"],
                                                "deep": {"u": "ahttp://h:1bhttp://h:1"}})"));
}

TEST(ServerOptionsTest, ReadsTheCommandLine) {
    // Both "--opt value" and "--opt=value" are accepted, and the base URL loses its trailing
    // slash.
    auto options = ServerOptions::parse({"--port", "0", "--catalog=/c", "--event-log", "/tmp/e.jsonl",
                                         "--bind", "0.0.0.0", "--fault", "/ad_source.php:drop", "--base-url",
                                         "http://ads.example/"},
                                        "/default");
    EXPECT_EQ(options.config.port, 0);
    EXPECT_EQ(options.config.catalog, "/c");
    EXPECT_EQ(options.config.eventLog, "/tmp/e.jsonl");
    EXPECT_EQ(options.config.bind, "0.0.0.0");
    ASSERT_EQ(options.config.faults.size(), 1u);
    EXPECT_TRUE(options.config.faults[0].drop);
    EXPECT_EQ(options.config.baseUrl, "http://ads.example");
    EXPECT_FALSE(options.help);

    auto defaults = ServerOptions::parse({}, "/default");
    EXPECT_EQ(defaults.config.catalog, "/default");
    EXPECT_EQ(defaults.config.bind, "127.0.0.1");

    // Refused: a missing value, out-of-range ports, trailing junk after a number, a bad fault spec
    // and an unknown option.
    for (auto bad : std::vector<std::vector<std::string>>{{"--port"},
                                                          {"--port", "65536"},
                                                          {"--port", "-1"},
                                                          {"--port", "80x"},
                                                          {"--fault", "nope"},
                                                          {"--what"}}) {
        EXPECT_THROW(ServerOptions::parse(bad, "/d"), std::invalid_argument) << bad[0];
    }
}

TEST(EventLogTest, KeepsOnlyTheNewestLinesWithinItsLimits) {
    // The limits are a line count and a byte total. Each event of about 300 bytes fits three to a
    // 1000-byte limit, so both logs end with events 47 to 49.
    EventLog byCount("", {3, 1 << 20});
    EventLog byBytes("", {100, 1000});
    for (int i = 0; i < 50; ++i) {
        nlohmann::json event = {{"n", i}, {"body", std::string(300, 'x')}};
        byCount.append(event);
        byBytes.append(event);
    }
    auto counted = byCount.lines();
    ASSERT_EQ(counted.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(counted.front())["n"], 47);
    auto sized = byBytes.lines();
    size_t bytes = 0;
    for (const auto& line : sized)
        bytes += line.size();
    EXPECT_LE(bytes, 1000u);
    EXPECT_EQ(sized.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(sized.back())["n"], 49);

    // A line over the whole limit is still kept until the next one comes.
    EventLog tiny("", {100, 10});
    // A single line larger than the whole limit is kept rather than leaving the log empty.
    tiny.append({{"n", 1}, {"body", std::string(300, 'x')}});
    EXPECT_EQ(tiny.lines().size(), 1u);
}

TEST(FaultInjectorTest, HoldsABoundedNumberOfRulesAndAddsAllOrNone) {
    FaultInjector faults;
    // One slot is left free. Adding two at once would pass kMaxRules, so addAll refuses the list
    // whole and adds neither.
    std::vector<FaultRule> many(FaultInjector::kMaxRules - 1, FaultRule::fromSpec("/a:drop"));
    faults.addAll(many);
    EXPECT_THROW(faults.addAll({FaultRule::fromSpec("/b:drop"), FaultRule::fromSpec("/c:drop")}),
                 std::invalid_argument);
    EXPECT_EQ(faults.rules().size(), FaultInjector::kMaxRules - 1) << "none of a refused list is added";
    faults.add(FaultRule::fromSpec("/b:drop"));
    EXPECT_THROW(faults.add(FaultRule::fromSpec("/c:drop")), std::invalid_argument);
    faults.clear();
    faults.add(FaultRule::fromSpec("/c:drop"));
    EXPECT_EQ(faults.rules().size(), 1u);
}
