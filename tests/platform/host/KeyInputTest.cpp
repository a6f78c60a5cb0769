/*
 * Tests how KeyInput turns GDK key presses into text and delivers that text to the focused text
 * field. One table test calls textForKeyPress directly. The fixture builds a window holding a
 * first-responder field whose return handler counts calls. Delivery and scenario "type" commands
 * are then judged by the field's final text and that count. The Keyboard and Application
 * singletons are reset in both SetUp and TearDown so state does not carry over between tests.
 */
#include "platform/host/KeyInput.h"

#include "platform/controls/Keyboard.h"
#include "platform/controls/TextField.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/ScenarioRunner.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

class KeyInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock keeps timer-driven work from running on wall-clock time during the
        // test.
        core::RunLoop::main().useManualClock(1000);
        ui::Application::shared().reset();
        ui::Keyboard::shared().reset();
        window->addSubview(field);
        window->makeKeyAndVisible();
        // Autocapitalization is off so typed lowercase letters reach the text unchanged.
        field->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
        field->setShouldReturn([this] { ++returns; });
        // Key presses go to the first responder, so without focus nothing would be typed.
        ASSERT_TRUE(field->becomeFirstResponder());
    }
    void TearDown() override {
        ui::Keyboard::shared().reset();
        ui::Application::shared().reset();
        core::RunLoop::main().cancelAllTimers();
    }

    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<ui::TextField> field = ui::TextField::create({10, 10, 300, 31});
    int returns = 0;
};

} // namespace

TEST(KeyInput, TypesCharactersAndEditingKeysOnly) {
    struct Case {
        unsigned keyval;
        unsigned modifiers;
        std::uint32_t unicode;
        std::optional<std::string> text;
    };
    // A nullopt text means the key yields no text: Escape, Tab, Delete, arrows and Control or Alt
    // combinations. Return and keypad Enter both give a newline, and Backspace gives "\b".
    const Case cases[] = {
        {GDK_KEY_a, 0, 'a', "a"},
        {GDK_KEY_A, GDK_SHIFT_MASK, 'A', "A"},
        {GDK_KEY_eacute, 0, 0xe9, "\xC3\xA9"},
        {GDK_KEY_space, 0, ' ', " "},
        {GDK_KEY_KP_5, GDK_MOD2_MASK, '5', "5"}, // Num Lock on
        {GDK_KEY_BackSpace, 0, 8, "\b"},
        {GDK_KEY_Return, 0, 13, "\n"},
        {GDK_KEY_KP_Enter, 0, 13, "\n"},
        {GDK_KEY_Escape, 0, 27, std::nullopt},
        {GDK_KEY_Tab, 0, 9, std::nullopt},
        {GDK_KEY_Delete, 0, 0x7f, std::nullopt},
        {GDK_KEY_Left, 0, 0, std::nullopt},
        {GDK_KEY_c, GDK_CONTROL_MASK, 'c', std::nullopt},
        {GDK_KEY_f, GDK_MOD1_MASK, 'f', std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyval);
        EXPECT_EQ(host::KeyInput::textForKeyPress(c.keyval, c.modifiers, c.unicode), c.text);
    }
}

TEST_F(KeyInputTest, PhysicalKeysReachTheFocusedField) {
    for (auto [keyval, unicode] : {std::pair{GDK_KEY_p, 'p'}, {GDK_KEY_i, 'i'}, {GDK_KEY_x, 'x'}})
        EXPECT_TRUE(host::KeyInput::deliverKeyPress(keyval, 0, static_cast<std::uint32_t>(unicode)));
    EXPECT_TRUE(host::KeyInput::deliverKeyPress(GDK_KEY_BackSpace, 0, 8));
    // Escape produces no text, so delivery reports it as not handled. Return goes to the field's
    // return handler, not into the text, which is "pi" after Backspace removed the "x".
    EXPECT_FALSE(host::KeyInput::deliverKeyPress(GDK_KEY_Escape, 0, 27));
    EXPECT_TRUE(host::KeyInput::deliverKeyPress(GDK_KEY_Return, 0, 13));
    EXPECT_EQ(field->text(), "pi");
    EXPECT_EQ(returns, 1);
}

TEST_F(KeyInputTest, ScenarioTypeCommandReachesTheFocusedField) {
    std::vector<host::ScenarioRunner::Command> commands;
    std::string error;
    // Trace: "pizzas", then \b removes the "s", then " near" and \s add "pizza near ", the next
    // line types "me", and \n is Return, counted once by the handler.
    ASSERT_TRUE(host::ScenarioRunner::parse("type pizzas\\b near\\s\ntype me\\n\n", commands, error))
        << error;
    ASSERT_TRUE(host::ScenarioRunner(commands).run());
    EXPECT_EQ(field->text(), "pizza near me");
    EXPECT_EQ(returns, 1);
}
