/*
 * Checks keyboard focus: which view takes it, when it is given up, and where typed text goes.
 * Field is a view that writes each insertion, backward delete and resignation into a log owned by
 * the fixture. Two public flags let a test make it refuse focus or refuse to give it up. The
 * fixture places fields a and b in a key window. Each test compares the log with the exact
 * expected sequence, so text that reaches no responder shows as nothing.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

// A text field stand-in: records what it is typed and whether it gives up focus.
class Field : public ui::View {
public:
    Field(std::string name, std::vector<std::string>& log)
        : ui::View({0, 0, 100, 30}), m_name(std::move(name)), m_log(log) {}
    bool canBecomeFirstResponder() const override { return m_accepts; }
    bool canResignFirstResponder() const override { return m_letsGo; }
    // Logs before deferring to the base, so an entry appears for every call, whatever the base
    // returns.
    bool resignFirstResponder() override {
        m_log.push_back(m_name + " resigns");
        return ui::View::resignFirstResponder();
    }
    // onInsert runs after logging, so a test can act from inside the delivery of text.
    void insertText(const std::string& text) override {
        m_log.push_back(m_name + " <" + text + ">");
        if (onInsert)
            onInsert();
    }
    void deleteBackward() override { m_log.push_back(m_name + " back"); }

    bool m_accepts = true;
    bool m_letsGo = true;
    std::function<void()> onInsert;

private:
    std::string m_name;
    // A reference, so the vector must outlive the field. The fixture declares log before a and b
    // for this reason.
    std::vector<std::string>& m_log;
};

class FirstResponder : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::shared().reset();
        core::RunLoop::main().useManualClock(1000);
        window->addSubview(a);
        window->addSubview(b);
        window->makeKeyAndVisible();
    }
    void TearDown() override { ui::Application::shared().reset(); }
    void type(const std::string& text) { ui::Application::shared().typeText(text); }

    std::vector<std::string> log;
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<Field> a = std::make_shared<Field>("a", log);
    std::shared_ptr<Field> b = std::make_shared<Field>("b", log);
};

TEST_F(FirstResponder, FocusMovesThroughTheRespondersAndTypingFollowsIt) {
    // Nothing has focus yet, so this text is dropped and the log stays empty.
    type("lost");
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(a->becomeFirstResponder());
    EXPECT_TRUE(a->isFirstResponder());
    EXPECT_EQ(window->firstResponder(), a);
    // The backspace splits the string into "hi", a backward delete, then "x", as the log shows.
    type("hi\bx");
    // b taking focus makes a resign first, logged as "a resigns".
    EXPECT_TRUE(b->becomeFirstResponder());
    EXPECT_FALSE(a->isFirstResponder());
    type("y");
    EXPECT_TRUE(b->resignFirstResponder());
    EXPECT_EQ(window->firstResponder(), nullptr);
    type("z");
    EXPECT_EQ(log,
              (std::vector<std::string>{"a <hi>", "a back", "a <x>", "a resigns", "b <y>", "b resigns"}));
}

TEST_F(FirstResponder, FocusIsRefusedWhereItCannotGoOrCannotLeave) {
    auto outside = std::make_shared<Field>("outside", log);
    EXPECT_FALSE(outside->becomeFirstResponder()); // not in a window
    b->m_accepts = false;
    EXPECT_FALSE(b->becomeFirstResponder());
    b->m_accepts = true;

    ASSERT_TRUE(a->becomeFirstResponder());
    a->m_letsGo = false;
    // a will not let go, so b is refused before a's resignFirstResponder is ever called, and no "a
    // resigns" is logged.
    EXPECT_FALSE(b->becomeFirstResponder());
    EXPECT_TRUE(a->isFirstResponder());
    type("k");
    EXPECT_EQ(log, (std::vector<std::string>{"a <k>"}));
}

TEST_F(FirstResponder, AViewThatLeavesTheWindowOrGoesAwayNoLongerReceivesTyping) {
    auto holder = ui::View::create({0, 0, 200, 200});
    window->addSubview(holder);
    auto inner = std::make_shared<Field>("inner", log);
    holder->addSubview(inner);
    ASSERT_TRUE(inner->becomeFirstResponder());
    holder->removeFromSuperview(); // takes the focused field out with it, even one that would not resign
    EXPECT_FALSE(inner->isFirstResponder());
    EXPECT_EQ(window->firstResponder(), nullptr);
    // No responder remains, so "1" reaches no one.
    type("1");

    // Moving within the window keeps the focus; moving to another window ends it.
    ASSERT_TRUE(a->becomeFirstResponder());
    // Moving within the same window logs no resignation; only the move to the other window adds "a
    // resigns".
    b->addSubview(a);
    EXPECT_TRUE(a->isFirstResponder());
    auto other = ui::Window::create({0, 0, 320, 480});
    other->addSubview(a);
    EXPECT_EQ(window->firstResponder(), nullptr);

    // A focused view released by everyone else is not reached again.
    ASSERT_TRUE(b->becomeFirstResponder());
    b->removeFromSuperview();
    // b resigned when it left the window, so "2" reaches no one and "b resigns" is its last entry.
    b.reset();
    type("2");
    EXPECT_EQ(log, (std::vector<std::string>{"inner resigns", "a resigns", "b resigns"}));
}

TEST_F(FirstResponder, AResponderReleasedWhileTypedIntoIsNotCalledAgain) {
    ASSERT_TRUE(a->becomeFirstResponder());
    // After "ab" is delivered, a leaves and is released. The rest of the string, the backspace and
    // "c", must not reach it.
    a->onInsert = [this] {
        a->onInsert = nullptr;
        a->removeFromSuperview();
        ui::Compositor::shared().renderFrame(); // nothing else keeps even a weak hold on it
        a.reset();
    };
    type("ab\bc");
    EXPECT_EQ(log, (std::vector<std::string>{"a <ab>", "a resigns"}));
}

} // namespace
