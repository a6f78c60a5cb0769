// The keyboard's picture is compared with a reference. To make a new reference after a
// deliberate change of the drawing, run with PELMO_UPDATE_REFERENCES=1 and look at the picture.
#include "platform/controls/Keyboard.h"
#include "platform/animation/Layer.h"
#include "platform/controls/KeyboardView.h"
#include "platform/controls/SearchBar.h"
#include "platform/foundation/NotificationCenter.h"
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

// Fixture: a 320x480 window holding a search bar at the top and a second text field at y 100.
// Every keyboard did-show and will-hide notification is recorded in posted as one string.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // On the manual clock, timers and animations move only when a test calls advance.
        loop.useManualClock(1000);
        ui::Application::shared().reset();
        ui::Compositor::shared().reset();
        // The keyboard is a process-wide singleton, so it is reset here and again in TearDown to
        // clear what an earlier test left.
        keyboard.reset();
        window->addSubview(bar);
        window->addSubview(other);
        window->makeKeyAndVisible();
        // Without capitalisation, the tapped "a" stays lowercase, which TappedKeysTypeIntoTheField
        // relies on.
        bar->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
        auto& centre = core::NotificationCenter::defaultCenter();
        for (const char* name : {ui::kKeyboardDidShowNotification, ui::kKeyboardWillHideNotification}) {
            observers.push_back(centre.addObserver(name, [this](const core::Notification& note) {
                // Each entry holds the notification's name, its bounds in rectangle notation and
                // the keyboard's frame y at the moment the observer ran. The y shows whether the
                // notice came before or after the slide.
                posted.push_back(note.name + " " + ui::stringFromRect(ui::keyboardBounds(note)) + " at y " +
                                 std::to_string(static_cast<int>(keyboard.frame().y)));
            }));
        }
    }
    void TearDown() override {
        // Observers go first: their lambdas capture this, and the default centre outlives the
        // fixture. Removing them also keeps anything the keyboard reset posts from reaching them.
        for (auto id : observers)
            core::NotificationCenter::defaultCenter().removeObserver(id);
        keyboard.reset();
        ui::Application::shared().reset();
        // Stops leftover slide or blink timers from firing in the next test.
        loop.cancelAllTimers();
    }
    // Lets the loop run the calls queued on it, on the manual clock.
    void settle() { loop.runUntilIdle(5); }
    // Touches the centre of the named key in screen coordinates. An empty frame, from an unknown
    // name or a keyboard not up, fails here. A gtest ASSERT inside a helper returns only from the
    // helper, not from the test.
    void tapKey(const char* name) {
        const gfx::Rect key = keyboard.screenFrameOfKey(name);
        ASSERT_FALSE(key.isEmpty()) << name;
        ui::Application::shared().touchDown(key.center());
        ui::Application::shared().touchUp(key.center());
    }

    core::RunLoop& loop = core::RunLoop::main();
    ui::Keyboard& keyboard = ui::Keyboard::shared();
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<ui::SearchBar> bar = ui::SearchBar::create({0, 0, 320, 44});
    std::shared_ptr<ui::TextField> other = ui::TextField::create({10, 100, 300, 31});
    std::vector<core::NotificationCenter::ObserverId> observers;
    std::vector<std::string> posted;
};

} // namespace

TEST_F(KeyboardTest, SlidesInWithTheFocusAndOutWhenItEnds) {
    EXPECT_FALSE(keyboard.isVisible());
    ASSERT_TRUE(bar->becomeFirstResponder());
    EXPECT_TRUE(keyboard.isVisible());
    auto keyboardWindow = keyboard.window();
    ASSERT_TRUE(keyboardWindow);
    EXPECT_EQ(ui::Application::shared().windows().back(), keyboardWindow);
    EXPECT_TRUE(window->isKeyWindow()) << "the keyboard never takes the key";
    // Resting frame: 480 - 216 = 264, so the keyboard ends flush with the bottom of the 480-high
    // screen.
    EXPECT_EQ(keyboard.frame(), gfx::Rect(0, 264, 320, 216));
    // Still on its way: below its resting place, and nothing posted yet.
    EXPECT_GT(keyboardWindow->layer().presentation(loop.now() + 0.1).position.y,
              keyboardWindow->layer().model().position.y);
    loop.advance(0.2);
    settle();
    // At 0.2 s the slide is not over, so nothing has been posted yet. After another 0.05 s, 0.25 s
    // in all, it is.
    EXPECT_TRUE(posted.empty());
    loop.advance(0.05);
    settle();
    EXPECT_TRUE(keyboard.isShown());
    // The posted bounds are the keyboard's own rect at origin 0,0, while its frame y is 264.
    EXPECT_EQ(posted,
              (std::vector<std::string>{"UIKeyboardDidShowNotification {{0, 0}, {320, 216}} at y 264"}));

    // Focus moving to another field keeps it up, with nothing posted.
    ASSERT_TRUE(other->becomeFirstResponder());
    settle();
    loop.advance(1);
    EXPECT_TRUE(keyboard.isShown());
    EXPECT_EQ(posted.size(), 1u);

    ASSERT_TRUE(other->resignFirstResponder());
    // Resigning only queues the will-hide notice, so it has not run yet.
    EXPECT_EQ(posted.size(), 1u) << "observers run after the current event";
    settle();
    // The recorded y is still 264: the notice ran while the keyboard was at rest, before it moved.
    EXPECT_EQ(posted.back(), "UIKeyboardWillHideNotification {{0, 0}, {320, 216}} at y 264")
        << "will-hide comes before the slide out";
    EXPECT_FALSE(keyboard.isVisible());
    loop.advance(ui::Keyboard::kSlideDuration);
    // One slide duration later the keyboard sits at y 480, just off the screen. Its window has
    // left the application's list.
    EXPECT_EQ(keyboard.frame().y, 480);
    EXPECT_EQ(ui::Application::shared().windows(), (std::vector<std::shared_ptr<ui::Window>>{window}));
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(KeyboardTest, AFieldThatGoesAwayTakesTheKeyboardDown) {
    ASSERT_TRUE(other->becomeFirstResponder());
    loop.advance(ui::Keyboard::kSlideDuration);
    other->removeFromSuperview();
    other.reset();
    settle();
    EXPECT_FALSE(keyboard.isVisible());
    // Removing the focused field ends its editing. The two entries are the did-show and the
    // will-hide.
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(KeyboardTest, TappedKeysTypeIntoTheField) {
    ASSERT_TRUE(bar->becomeFirstResponder());
    loop.advance(ui::Keyboard::kSlideDuration);
    settle();
    tapKey("a");
    tapKey("shift");
    EXPECT_TRUE(keyboard.isShifted());
    tapKey("b");
    EXPECT_FALSE(keyboard.isShifted()) << "shift lasts one letter";
    tapKey("c");
    tapKey("space");
    tapKey("d");
    tapKey("delete");
    tapKey("123");
    // Trace: a, shift, b gives B (shift then clears), then c, space and d. Delete removes the d,
    // and the 123 key adds no character, which leaves "aBc ".
    EXPECT_EQ(bar->text(), "aBc ");

    struct Submitted : ui::SearchBarDelegate {
        void searchBarSearchButtonClicked(ui::SearchBar& bar) override { text = bar.text(); }
        // The default "none" makes a missing callback show as a mismatch rather than as an empty
        // string.
        std::string text = "none";
    };
    auto delegate = std::make_shared<Submitted>();
    bar->setDelegate(delegate);
    tapKey("return");
    EXPECT_EQ(delegate->text, "aBc ");

    // A touch between two keys still hits one of them.
    const gfx::Rect a = keyboard.screenFrameOfKey("a");
    const gfx::Rect s = keyboard.screenFrameOfKey("s");
    // The x is half a point past the midpoint of the gap between a and s, and the y is 2 above a's
    // top. The point lies inside neither key's frame, yet it still types s.
    ui::Application::shared().touchDown({(a.maxX() + s.minX()) / 2 + 0.5, a.minY() - 2});
    ui::Application::shared().touchUp({(a.maxX() + s.minX()) / 2 + 0.5, a.minY() - 2});
    EXPECT_EQ(bar->text(), "aBc s");
}

TEST_F(KeyboardTest, BoundsTravelAsTheRectangleNotation) {
    const gfx::Rect rect = ui::rectFromString("{{0, 0}, {320, 216}}");
    EXPECT_EQ(rect, gfx::Rect(0, 0, 320, 216));
    EXPECT_EQ(ui::rectFromString("{{1.5,-2},{3, 4}}"), gfx::Rect(1.5, -2, 3, 4));
    EXPECT_EQ(ui::stringFromRect({1.5, -2, 3, 4}), "{{1.5, -2}, {3, 4}}");
    // Each one is malformed: an empty string, a missing number, trailing text, a wrong shape, a
    // non-number or nan. Each must give an empty rect rather than a partial one.
    for (const char* bad : {"", "{{0, 0}, {320}}", "{{0, 0}, {320, 216}} x", "0 0 320 216",
                            "{{a, 0}, {1, 1}}", "{{nan, 0}, {1, 1}}"})
        EXPECT_TRUE(ui::rectFromString(bad).isEmpty()) << bad;
    // A notification carrying no bounds also yields an empty rect.
    EXPECT_TRUE(ui::keyboardBounds(core::Notification{}).isEmpty());
}

TEST_F(KeyboardTest, LooksLikeThePhonesKeyboardWithASearchKey) {
    ASSERT_TRUE(bar->becomeFirstResponder());
    loop.advance(ui::Keyboard::kSlideDuration);
    auto image = ui::Compositor::shared().screenImage();
    ASSERT_TRUE(image);
    auto view = std::dynamic_pointer_cast<ui::KeyboardView>(keyboard.window()->subviews().front());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->hasSearchReturnKey());
    auto picture = ui::Compositor::shared().renderView(*view);
    gfx::testing_support::expectMatchesReferenceFile(*picture, kReferences + "keyboard-search.png");
    // The Search key is blue; the screen shows the keyboard at the bottom.
    const gfx::Rect search = view->keyNamed("return")->face;
    const gfx::Color blue =
        picture->pixelAt(static_cast<int>(search.minX() + 6), static_cast<int>(search.midY()));
    EXPECT_GT(blue.b, blue.r + 0.3);
    // The same pixel on screen is 264 lower, the keyboard's resting y, so the screen shows the
    // keyboard view unchanged at the bottom.
    EXPECT_EQ(image->pixelAt(static_cast<int>(search.minX() + 6), static_cast<int>(264 + search.midY())),
              blue);
}

TEST_F(KeyboardTest, ComesUpAgainAfterTheApplicationDroppedItsWindowAndTimers) {
    ASSERT_TRUE(bar->becomeFirstResponder());
    // What a test's tear-down does, or the application letting go of every window.
    ui::Application::shared().reset();
    loop.cancelAllTimers();
    auto next = ui::Window::create({0, 0, 320, 480});
    auto field = ui::TextField::create({10, 100, 300, 31});
    next->addSubview(field);
    next->makeKeyAndVisible();
    ASSERT_TRUE(field->becomeFirstResponder());
    // The shared keyboard must put its window back on top for a new window's field, even after
    // reset and cancelAllTimers.
    EXPECT_EQ(ui::Application::shared().windows().back(), keyboard.window());
    loop.advance(ui::Keyboard::kSlideDuration);
    EXPECT_TRUE(keyboard.isShown());
    // The observers survive the application reset, so exactly one did-show is recorded for the
    // second showing.
    EXPECT_EQ(posted.size(), 1u);
}
