// The search bar's picture is compared with a reference. To make a new reference after a
// deliberate change of the drawing, run with PELMO_UPDATE_REFERENCES=1 and look at the picture.
#include "platform/controls/SearchBar.h"
#include "platform/controls/Button.h"
#include "platform/controls/Keyboard.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "tests/platform/graphics/ReferenceImage.h"

#include <gtest/gtest.h>

namespace {

// Reference pictures live in the source tree, under the directory that PELMO_SOURCE_DIR holds at
// build time.
const std::string kReferences = std::string(PELMO_SOURCE_DIR) + "/tests/platform/controls/reference/";

// Each callback appends one string to calls, so a test can compare the whole order of delegate
// calls at once.
class RecordingDelegate : public ui::SearchBarDelegate {
public:
    void searchBarTextDidChange(ui::SearchBar&, const std::string& text) override {
        calls.push_back("text " + text);
    }
    void searchBarSearchButtonClicked(ui::SearchBar& bar) override {
        calls.push_back("search " + bar.text());
    }
    void searchBarCancelButtonClicked(ui::SearchBar&) override { calls.push_back("cancel"); }
    void searchBarTextDidBeginEditing(ui::SearchBar&) override { calls.push_back("begin"); }
    std::vector<std::string> calls;
};

// Converts the view's bounds into window coordinates (a null target view), then into the screen.
// The view must be inside a window.
gfx::Point screenCentre(const ui::View& view) {
    gfx::Rect r = view.convertRectToView(view.bounds(), nullptr);
    return view.window()->convertPointToScreen({r.midX(), r.midY()});
}

// Touches down and up at one point with no time between, as a quick tap.
void tap(gfx::Point p) {
    auto& app = ui::Application::shared();
    app.touchDown(p);
    app.touchUp(p);
}

class SearchBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::RunLoop::main().useManualClock(1000);
        ui::Application::shared().reset();
        ui::Compositor::shared().reset();
        // Resets the shared keyboard because becoming first responder brings it up, and it would
        // otherwise carry state between tests.
        ui::Keyboard::shared().reset();
        window->addSubview(bar);
        window->makeKeyAndVisible();
        bar->setDelegate(delegate);
    }
    void TearDown() override {
        ui::Keyboard::shared().reset();
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
    }

    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<ui::SearchBar> bar = ui::SearchBar::create({0, 0, 320, 44});
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

} // namespace

TEST_F(SearchBarTest, TypingReachesTheDelegateAndSearchSubmits) {
    bar->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    tap(screenCentre(*bar->textField()));
    ASSERT_TRUE(bar->isFirstResponder());

    auto& app = ui::Application::shared();
    // Each typeText call is reported as one change, so "pi" arrives as a single "text pi".
    app.typeText("pi");
    app.typeText("zza");
    app.typeText("\b");
    // setText changes the text silently, so the next change reported is "quiets". The "\n" then
    // sends search instead of adding a character.
    bar->setText("quiet"); // changes the text without telling the delegate
    app.typeText("s\n");
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"begin", "text pi", "text pizza", "text pizz",
                                                         "text quiets", "search quiets"}));
    EXPECT_EQ(bar->text(), "quiets") << "the return key inserts nothing";
}

TEST_F(SearchBarTest, CapitalisationFollowsTheFieldsSetting) {
    struct Case {
        ui::TextAutocapitalizationType type;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {ui::TextAutocapitalizationType::None, "new york. pizza", "new york. pizza"},
        {ui::TextAutocapitalizationType::Words, "new york. pizza", "New York. Pizza"},
        {ui::TextAutocapitalizationType::Sentences, "new york. pizza", "New york. Pizza"},
        {ui::TextAutocapitalizationType::AllCharacters, "new york", "NEW YORK"},
    };
    // Characters are typed one at a time, so each capitalisation choice depends on the text
    // already in the field. becomeFirstResponder is asserted true even when the bar already has
    // the focus from the previous case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        bar->setText("");
        bar->setAutocapitalizationType(c.type);
        ASSERT_TRUE(bar->becomeFirstResponder());
        for (const char* p = c.typed; *p; ++p)
            ui::Application::shared().typeText(std::string(1, *p));
        // Sentences capitalises the first letter and the one after ". ". Words capitalises every
        // word, including the one after the full stop.
        EXPECT_EQ(bar->text(), c.expected);
    }
}

TEST_F(SearchBarTest, BackspaceRemovesWholeCharactersAndStopsAtTheStart) {
    ASSERT_TRUE(bar->becomeFirstResponder());
    // Default capitalisation makes the leading "a" an "A". One backspace removes both bytes after
    // it together, leaving "A".
    ui::Application::shared().typeText("a\xC3\xA9");
    ui::Application::shared().typeText("\b");
    EXPECT_EQ(bar->text(), "A");
    delegate->calls.clear();
    ui::Application::shared().typeText("\b\b\b");
    EXPECT_EQ(bar->text(), "");
    // Three backspaces on a single character report one change, to the empty text. The extra
    // presses on empty text report nothing.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"text "})) << "deleting nothing is no change";
}

TEST_F(SearchBarTest, CancelButtonShowsShrinksTheFieldAndReachesTheDelegate) {
    const double fullWidth = bar->textField()->frame().width;
    EXPECT_TRUE(bar->cancelButton()->isHidden());
    bar->setShowsCancelButton(true);
    EXPECT_FALSE(bar->cancelButton()->isHidden());
    // When the cancel button shows, the field shrinks until its right edge lies left of the
    // button.
    EXPECT_LT(bar->textField()->frame().maxX(), bar->cancelButton()->frame().minX());
    EXPECT_LT(bar->textField()->frame().width, fullWidth);
    tap(screenCentre(*bar->cancelButton()));
    // The tap reaches the delegate only as "cancel": it does not begin editing.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"cancel"}));
    bar->setShowsCancelButton(false);
    // Hiding the button gives the field back its full width.
    EXPECT_EQ(bar->textField()->frame().width, fullWidth);
}

TEST_F(SearchBarTest, CaretBlinksOnlyWhileEditing) {
    auto& loop = core::RunLoop::main();
    // Timers already scheduled before editing, such as other controls', are the baseline for the
    // final check.
    const std::size_t idleTimers = loop.scheduledTimerCount();
    ASSERT_TRUE(bar->becomeFirstResponder());
    const auto field = bar->textField();
    EXPECT_TRUE(field->isCaretVisible());
    loop.advance(ui::TextField::kCaretBlinkInterval);
    // The caret flips visibility once every kCaretBlinkInterval, starting from visible.
    EXPECT_FALSE(field->isCaretVisible());
    loop.advance(ui::TextField::kCaretBlinkInterval);
    EXPECT_TRUE(field->isCaretVisible());
    ASSERT_TRUE(bar->resignFirstResponder());
    loop.advance(ui::Keyboard::kSlideDuration);
    loop.runUntilIdle(5);
    // Two slides with the queue run between them let the queued will-hide and the keyboard's slide
    // out both finish.
    loop.advance(ui::Keyboard::kSlideDuration);
    EXPECT_FALSE(field->isCaretVisible());
    EXPECT_EQ(loop.scheduledTimerCount(), idleTimers) << "no blinking, so no frames, once editing ends";
}

TEST_F(SearchBarTest, LongTextScrollsToKeepTheCaretInView) {
    ASSERT_TRUE(bar->becomeFirstResponder());
    const auto field = bar->textField();
    ui::Application::shared().typeText("short");
    EXPECT_EQ(field->textScrollOffset(), 0);
    ui::Application::shared().typeText(std::string(80, 'w'));
    // A negative offset shifts the text left once 80 w's outrun the field's width.
    EXPECT_LT(field->textScrollOffset(), 0);
    // The end of the text, its width plus the offset, lines up with the right edge of the text
    // rect to within 2.5.
    EXPECT_NEAR(field->font().measure(field->text()).width + field->textScrollOffset(),
                field->textRect().width, 2.5);
}

TEST(SearchBarLook, TintedBarWithPlaceholderRendersOutsideAWindow) {
    auto bar = ui::SearchBar::create({0, 0, 280, 48});
    bar->setTintColor(gfx::Color::rgba(0.62, 0.12, 0.10));
    bar->setPlaceholder("Find a pizza place near you");
    bar->setShowsCancelButton(true);
    auto image = ui::Compositor::shared().renderView(*bar);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 280);
    // The image matches the bar's 280x48 size, even though the bar is in no window.
    EXPECT_EQ(image->pixelHeight(), 48);
    // The leftmost column is the bar's own shading, from the tint: red over blue.
    const gfx::Color edge = image->pixelAt(0, 24);
    // The tint is mostly red (0.62 red against 0.10 blue), and the bar's leftmost pixel keeps red
    // at least 0.2 above blue.
    EXPECT_GT(edge.r, edge.b + 0.2);
    gfx::testing_support::expectMatchesReferenceFile(*image, kReferences + "search-bar-tinted.png");

    auto plain = ui::Compositor::shared().renderView(*ui::SearchBar::create({0, 0, 320, 44}));
    const gfx::Color blueGrey = plain->pixelAt(0, 22);
    EXPECT_GT(blueGrey.b, blueGrey.r + 0.05) << "the default tint is blue-grey";
}
