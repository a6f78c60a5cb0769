/*
 * Tests the click-to-call and click-to-contacts prompts: what each one builds from a click
 * response, what it logs when it refuses, and what a tap on its alert does. The fixture puts the
 * main run loop on a manual clock, clears the application and compositor, points the ad server at
 * a local test server and sets a 2.2.1 device profile. Each test then walks a table of cases. A
 * prompt is created, shown and tapped through simulated touches. The checks cover dialled URLs,
 * address book entries, acquisition fetches and captured log lines. A route handler notes what had
 * already happened when the acquisition fetch arrived, which checks the order of the steps. The
 * prompt stays alive on its own while its alert is up, so each case waits for a weak pointer to
 * expire.
 */
#include "ads/click/PennantClickToCallAlert.h"
#include "ads/click/PennantClickToContactsAlert.h"
#include "ads/click/PennantContact.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantLocalizer.h"
#include "platform/contacts/AddressBook.h"
#include "platform/controls/Button.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "tests/ads/core/AdsTestSupport.h"
#include "tests/platform/net/TestServer.h"

#include <gtest/gtest.h>

namespace {

using core::Value;
using testing_support::TestServer;
using Reply = TestServer::Reply;

// Taps the button the way a user would: the centre of the button's bounds is converted into screen
// points, and a touch down and a touch up are sent there through the application.
void tapButton(const ui::AlertView& alert, int index) {
    const auto& button = *alert.buttonAtIndex(index);
    gfx::Rect r = button.convertRectToView(button.bounds(), nullptr);
    gfx::Point p = button.window()->convertPointToScreen({r.midX(), r.midY()});
    ui::Application::shared().touchDown(p);
    ui::Application::shared().touchUp(p);
}

// Returns the titles in index order, so the first entry is the title at index 0, which the tests
// expect to be the cancel button.
std::vector<std::string> buttonTitles(const ui::AlertView& alert) {
    std::vector<std::string> titles;
    for (int i = 0; i < alert.numberOfButtons(); ++i)
        titles.push_back(alert.buttonTitleAtIndex(i));
    return titles;
}

class PennantPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a manual clock, timers and alert fades move only when a test advances the run loop.
        core::RunLoop::main().useManualClock(1000);
        ui::Application::shared().reset();
        ui::Compositor::shared().reset();
        // Acquisition URLs come from this server, so every fetch a prompt makes lands on a route
        // the test can count.
        container.environment()->configuration().setAdServer(server.url(""));
        window = ui::Window::create({0, 0, 320, 480});
        window->makeKeyAndVisible();
        core::Device::setProfile("iPhone", "iPhone OS", "2.2.1");
    }
    void TearDown() override {
        // Alerts still fading out are finished first, and any alert left on screen is then
        // dismissed without animation. Timers are cancelled so nothing from this test fires in the
        // next one.
        core::RunLoop::main().advance(ui::AlertView::kFadeOutDuration);
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        ui::Application::shared().reset();
        core::Device::resetProfile();
        core::RunLoop::main().cancelAllTimers();
    }
    // A dial shows up as a URL the application was asked to open.
    const std::vector<std::string>& dialled() const { return ui::Application::shared().openedURLs(); }
    // If no address book can be created, this returns an empty list, so size checks then see zero
    // entries.
    static std::vector<contacts::Record> book() {
        auto addressBook = contacts::AddressBook::create();
        return addressBook ? addressBook->copyAllPeople() : std::vector<contacts::Record>{};
    }

    TestServer server;
    ads_test::TempContainer container;
    std::shared_ptr<ui::Window> window;
};

TEST_F(PennantPromptTest, CallPromptTakesItsTitleFromTheNumberOrRefusesWithALogLine) {
    const struct {
        std::optional<std::string> url;
        std::optional<std::string> title; // nothing: no prompt
        const char* logLine;
    } cases[] = {
        {"tel:5550100", "Call 5550100?", nullptr},
        {"tel://555-0100", "Call 555-0100?", nullptr},
        {"tel:", std::nullopt, "Empty phone number in click response."},
        {"tel://", std::nullopt, "Empty phone number in click response."},
        {std::nullopt, std::nullopt, "No phone number in click response."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("(none)"));
        // Collects only the log lines written during this case.
        core::Log::ScopedCapture log;
        auto url = c.url ? core::Url::parse(*c.url) : std::nullopt;
        // Every URL in the table parses, so a null prompt below comes from create, not from
        // parsing.
        ASSERT_EQ(url.has_value(), c.url.has_value());
        auto prompt = PennantClickToCallAlert::create(url, "http://a.example/acq", container.environment());
        ASSERT_EQ(prompt != nullptr, c.title.has_value());
        if (prompt) {
            EXPECT_EQ(prompt->alertView()->title(), *c.title);
            EXPECT_EQ(buttonTitles(*prompt->alertView()), (std::vector<std::string>{"Cancel", "Call"}));
            EXPECT_EQ(prompt->alertView()->cancelButtonIndex(), 0);
            EXPECT_TRUE(log.lines().empty());
        } else {
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.logLine});
        }
    }
}

// The system version picks the path: 2.x versions put up an alert, while 3.0 and 10.1 dial at
// once. An unreadable version such as "beta" still shows the alert, where a tap at index 0
// cancels.
TEST_F(PennantPromptTest, CallPromptRecordsTheAcquisitionThenDialsWhateverTheFetchGives) {
    enum Acquisition { None, Recorded, Fails };
    const struct {
        const char* name;
        const char* systemVersion;
        Acquisition acquisition;
        int tap; // -1: no tap expected (no alert shown)
        bool dials;
        std::vector<std::string> log;
    } cases[] = {
        {"2.x, call, no acquisition", "2.2.1", None, 1, true, {}},
        {"2.x, call, acquisition", "2.2.1", Recorded, 1, true, {}},
        {"2.x, call, acquisition fails",
         "2.2.1",
         Fails,
         1,
         true,
         {"Failed to record click-to-call acquisition."}},
        {"2.x, cancel", "2.2.1", Recorded, 0, false, {}},
        {"3.0: no alert", "3.0", Recorded, -1, true, {}},
        {"10: no alert", "10.1", None, -1, true, {}},
        {"unreadable version counts as 0", "beta", None, 0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Application::shared().reset();
        core::Device::setProfile("iPhone", "iPhone OS", c.systemVersion);
        // Each case gets its own route from its table index (the third case uses /acq/2), so
        // request counts never mix between cases.
        const std::string path = std::string("/acq/") + std::to_string(&c - cases);
        // The sentinel stays 99 unless the handler runs; when it does, it stores how many URLs had
        // been opened at that moment.
        std::size_t dialledAtFetch = 99;
        server.route(path, [&](const TestServer::Received&) {
            dialledAtFetch = dialled().size();
            return c.acquisition == Fails ? Reply::text("no", 500) : Reply::text("ok");
        });
        core::Log::ScopedCapture log;
        std::optional<std::string> acquisition;
        if (c.acquisition != None)
            acquisition = server.url(path);
        std::weak_ptr<PennantClickToCallAlert> weak;
        std::shared_ptr<ui::AlertView> alert;
        {
            auto prompt = PennantClickToCallAlert::create(core::Url::parse("tel:5550100"), acquisition,
                                                          container.environment());
            ASSERT_TRUE(prompt);
            prompt->showOrCall();
            weak = prompt;
            alert = prompt->alertView();
        }
        // In the no-alert cases, showOrCall dials straight away and the alert is never made
        // visible.
        EXPECT_EQ(alert->isVisible(), c.tap >= 0);
        if (c.tap >= 0) {
            // Up on screen, the prompt is alive with nobody else holding it.
            EXPECT_FALSE(weak.expired());
            EXPECT_TRUE(dialled().empty());
            tapButton(*alert, c.tap);
        }
        // The checks below run only after the prompt has released itself.
        ASSERT_TRUE(ads_test::runUntil([&] { return weak.expired(); }));
        EXPECT_EQ(dialled(), c.dials ? std::vector<std::string>{"tel:5550100"} : std::vector<std::string>{});
        // A fetch happens only on a dial with an acquisition URL, and that includes the 3.0 case
        // without an alert. Cancelling sends nothing.
        const bool fetched = c.dials && c.acquisition != None;
        EXPECT_EQ(server.countReceived(path), fetched ? 1u : 0u);
        if (fetched) {
            EXPECT_EQ(dialledAtFetch, 0u); // recorded before dialling
        }
        // The hand-off writes its own line; the prompt's lines are the others.
        std::vector<std::string> own;
        // Lines that mention the number come from the dialling hand-off, so they are left out of
        // the comparison.
        for (const auto& line : log.lines())
            if (line.find("5550100") == std::string::npos)
                own.push_back(line);
        EXPECT_EQ(own, c.log);
        // Lets this case's alert finish fading before the next case checks visibility.
        core::RunLoop::main().advance(ui::AlertView::kFadeOutDuration);
    }
}

// A non-text organization value gets its own line, then the same refusal as a missing name.
TEST_F(PennantPromptTest, ContactsPromptNeedsAnOrganizationName) {
    const struct {
        const char* name;
        std::optional<core::Dictionary> contact;
        std::optional<std::string> title;
        std::vector<std::string> log;
    } cases[] = {
        {"named",
         core::Dictionary{{"organization", Value::fromUtf8("Acme")}},
         "Add Acme to your Address Book?",
         {}},
        {"no information", std::nullopt, std::nullopt, {"No contact information in click response."}},
        {"no name",
         core::Dictionary{{"note", Value::fromUtf8("x")}},
         std::nullopt,
         {"No organization name in the contact information in click response."}},
        {"empty name",
         core::Dictionary{{"organization", Value::fromUtf8("")}},
         std::nullopt,
         {"No organization name in the contact information in click response."}},
        {"number as name",
         core::Dictionary{{"organization", Value(3)}},
         std::nullopt,
         {"Contact \"organization\" is a number, not text; skipped.",
          "No organization name in the contact information in click response."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::Log::ScopedCapture log;
        auto prompt = PennantClickToContactsAlert::create(c.contact, std::nullopt, container.environment());
        ASSERT_EQ(prompt != nullptr, c.title.has_value());
        if (prompt) {
            EXPECT_EQ(prompt->alertView()->title(), *c.title);
            EXPECT_EQ(buttonTitles(*prompt->alertView()), (std::vector<std::string>{"Cancel", "Add"}));
        }
        EXPECT_EQ(log.lines(), c.log);
    }
}

// The order is the reverse of the call prompt's: the entry is added first, and the acquisition is
// fetched afterwards.
TEST_F(PennantPromptTest, ContactsPromptAddsTheEntryThenRecordsTheAcquisition) {
    enum Acquisition { None, Recorded, Fails };
    const struct {
        const char* name;
        Acquisition acquisition;
        int tap;
        bool adds;
        std::vector<std::string> log;
    } cases[] = {
        {"add, no acquisition", None, 1, true, {"Added contact Acme to the address book."}},
        {"add, acquisition", Recorded, 1, true, {"Added contact Acme to the address book."}},
        {"add, acquisition fails",
         Fails,
         1,
         true,
         {"Added contact Acme to the address book.", "Failed to record click-to-contacts acquisition."}},
        {"cancel", Recorded, 0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/acq/") + std::to_string(&c - cases);
        // The sentinel 99 is replaced by the address book size at the moment of the fetch.
        std::size_t entriesAtFetch = 99;
        server.route(path, [&](const TestServer::Received&) {
            entriesAtFetch = book().size();
            return c.acquisition == Fails ? Reply::text("no", 500) : Reply::text("ok");
        });
        core::Log::ScopedCapture log;
        std::optional<std::string> acquisition;
        if (c.acquisition != None)
            acquisition = server.url(path);
        std::weak_ptr<PennantClickToContactsAlert> weak;
        std::shared_ptr<ui::AlertView> alert;
        {
            auto prompt = PennantClickToContactsAlert::create(
                core::Dictionary{{"organization", Value::fromUtf8("Acme")}}, acquisition,
                container.environment());
            ASSERT_TRUE(prompt);
            prompt->show();
            weak = prompt;
            alert = prompt->alertView();
        }
        ASSERT_TRUE(alert->isVisible());
        EXPECT_FALSE(weak.expired());
        tapButton(*alert, c.tap);
        ASSERT_TRUE(ads_test::runUntil([&] { return weak.expired(); }));
        // Each case starts from an empty book because of the cleanup at the end of the loop, so an
        // add gives exactly one entry.
        EXPECT_EQ(book().size(), c.adds ? 1u : 0u);
        const bool fetched = c.adds && c.acquisition != None;
        EXPECT_EQ(server.countReceived(path), fetched ? 1u : 0u);
        if (fetched) {
            EXPECT_EQ(entriesAtFetch, 1u); // added before the fetch
        }
        // A failed fetch adds its line after the add line, and a cancel logs nothing.
        EXPECT_EQ(log.lines(), c.log);
        core::RunLoop::main().advance(ui::AlertView::kFadeOutDuration);
        // Removes every entry and saves, so the next case starts with an empty book. The cleanup
        // is skipped if no address book can be created.
        if (auto addressBook = contacts::AddressBook::create(); addressBook) {
            for (const auto& entry : addressBook->copyAllPeople())
                addressBook->removeRecord(entry.id);
            ASSERT_TRUE(addressBook->save());
        }
    }
}

// Both prompts are shown together, and their alerts are then dismissed with index 0 and no
// animation, as if the cancel button were pressed.
TEST_F(PennantPromptTest, AnAlertTakenDownWithoutATapEndsItsPromptAndDoesNothing) {
    auto call = PennantClickToCallAlert::create(core::Url::parse("tel:5550100"), server.url("/acq"),
                                                container.environment());
    auto contact =
        PennantClickToContactsAlert::create(core::Dictionary{{"organization", Value::fromUtf8("Acme")}},
                                            server.url("/acq"), container.environment());
    ASSERT_TRUE(call && contact);
    call->showOrCall();
    contact->show();
    const std::weak_ptr<PennantClickToCallAlert> weakCall = call;
    const std::weak_ptr<PennantClickToContactsAlert> weakContact = contact;
    call.reset();
    contact.reset();
    // After the test's references are reset, the alerts on screen are what keep both prompts
    // alive.
    ASSERT_FALSE(weakCall.expired() || weakContact.expired());
    for (const auto& alert : ui::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    // The dismissal releases the prompts at once, without advancing the run loop.
    EXPECT_TRUE(weakCall.expired());
    EXPECT_TRUE(weakContact.expired());
    // Gives the run loop a turn before checking that nothing was dialled, added or fetched.
    EXPECT_TRUE(ads_test::runUntil([] { return true; }));
    EXPECT_TRUE(dialled().empty());
    EXPECT_TRUE(book().empty());
    EXPECT_EQ(server.countReceived("/acq"), 0u);
}

// The written table maps the English texts to translations, with %@ standing for the number or the
// organization name. Its keys must match the English texts exactly for a lookup to hit.
TEST_F(PennantPromptTest, PromptTextsComeThroughTheLocalizer) {
    auto& localizer = container.environment()->localizer();
    const char* table =
        "\"Call %@?\" = \"%@ anrufen?\";\n\"Cancel\" = \"Abbrechen\";\n\"Call\" = \"Anrufen\";\n"
        "\"Add %@ to your Address Book?\" = \"%@ zum Adressbuch hinzuf\xC3\xBCgen?\";\n"
        "\"Add\" = \"Hinzuf\xC3\xBCgen\";\n";
    // The file goes to the strings path for the preferred language, where the localizer looks up
    // these texts.
    ASSERT_TRUE(core::FileSystem::writeAtomically(
        *localizer.stringsPathForLanguage(localizer.preferredLanguage()), core::Data::fromString(table)));
    auto call = PennantClickToCallAlert::create(core::Url::parse("tel:5550100"), std::nullopt,
                                                container.environment());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->alertView()->title(), "5550100 anrufen?");
    EXPECT_EQ(buttonTitles(*call->alertView()), (std::vector<std::string>{"Abbrechen", "Anrufen"}));
    auto contact = PennantClickToContactsAlert::create(
        core::Dictionary{{"organization", Value::fromUtf8("Acme")}}, std::nullopt, container.environment());
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->alertView()->title(), "Acme zum Adressbuch hinzuf\xC3\xBCgen?");
    EXPECT_EQ(buttonTitles(*contact->alertView()),
              (std::vector<std::string>{"Abbrechen", "Hinzuf\xC3\xBCgen"}));
}

} // namespace
