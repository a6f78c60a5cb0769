/*
 * Tests URLHandOff::decide, which maps a URL string to the application it opens in or to a refusal
 * with a reason, and Application::openURL, which logs every decision and passes only accepted ones
 * to the presenter. The table shows that schemes match regardless of case, tel numbers lose a
 * leading "//" and are percent-decoded, and local, script, unknown, relative, empty, hostless or
 * malformed URLs are refused. Every decision has a log line containing the URL, and every refusal
 * has a non-empty reason.
 */
#include "platform/ui/URLHandOff.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

TEST(URLHandOff, SchemesGoToTheirApplicationsAndLocalOrUnknownOnesAreRefused) {
    struct Case {
        const char* url;
        const char* application; // empty: refused
        // Defaults to empty, so only tel cases give a number.
        const char* number = "";
    };
    const Case cases[] = {
        {"tel:5550100", "Phone", "5550100"},
        {"tel://555-0100", "Phone", "555-0100"},
        {"TEL:555%200100", "Phone", "555 0100"},
        {"sms:5550100", "Messages"},
        {"mailto:sales@example.com?subject=Hi", "Mail"},
        {"http://example.com/a?b=c", "Safari"},
        {"HTTPS://example.com", "Safari"},
        {"itms://itunes.example.com/app/id1", "App Store"},
        {"file:///etc/passwd", ""},
        {"FILE:///etc/passwd", ""},
        {"data:text/html,<b>x</b>", ""},
        {"data:text/plain,hello", ""},
        {"javascript:alert(1)", ""},
        {"about:blank", ""},
        {"gopher://example.com", ""},
        {"x-unknown:thing", ""},
        {"/relative/path", ""},
        {"", ""},
        {"tel:", ""},
        {"tel://", ""},
        {"http:///nohost", ""},
        {"http://exa mple.com", ""},
        {"mailto:a@b\nc", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto handOff = ui::URLHandOff::decide(c.url);
        EXPECT_EQ(handOff.application(), c.application);
        // A refusal is expected exactly when the case names no application.
        EXPECT_EQ(handOff.isRefused(), std::string(c.application).empty());
        EXPECT_EQ(handOff.isRefused(), !handOff.reason().empty());
        EXPECT_EQ(handOff.phoneNumber(), c.number);
        // On failure the log line is printed so the mismatch can be seen.
        EXPECT_NE(handOff.logLine().find(c.url), std::string::npos) << handOff.logLine();
    }
    EXPECT_EQ(ui::URLHandOff::decide("javascript:x").logLine(),
              "Refused to open URL javascript:x: local and script URLs are never opened.");
    EXPECT_EQ(ui::URLHandOff::decide("tel:1").logLine(), "Opening URL tel:1 in Phone.");
}

TEST(URLHandOff, ApplicationLogsEveryURLAndPresentsOnlyThoseHandedOver) {
    auto& app = ui::Application::shared();
    app.reset();
    std::vector<std::string> presented;
    // The presenter records only the application name of each handed-over URL.
    app.setURLPresenter([&](const ui::URLHandOff& handOff) { presented.push_back(handOff.application()); });
    // Collects the log lines written while this object is in scope.
    core::Log::ScopedCapture log;
    EXPECT_TRUE(app.openURL("tel:5550100"));
    EXPECT_FALSE(app.openURL("file:///etc/passwd"));
    EXPECT_TRUE(app.openURL("mailto:a@example.com"));
    EXPECT_FALSE(app.openURL("javascript:void(0)"));
    EXPECT_EQ(presented, (std::vector<std::string>{"Phone", "Mail"}));
    // Only accepted URLs are recorded as opened, in call order.
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"tel:5550100", "mailto:a@example.com"}));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "Opening URL tel:5550100 in Phone.",
                  "Refused to open URL file:///etc/passwd: local and script URLs are never opened.",
                  "Opening URL mailto:a@example.com in Mail.",
                  "Refused to open URL javascript:void(0): local and script URLs are never opened.",
              }));
    // Reset again at the end, since the presenter set above refers to a local vector.
    app.reset();
}
