#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {
class AlertViewDelegate;
}

namespace host {

// Runs a scenario: one command per line, '#' starts a comment.
//   wait SECONDS            run the loop for real seconds (the virtual clock stands still)
//   advance SECONDS         move the virtual clock, firing timers in order
//   tap X Y                 touch down and up at a screen point
//   down X Y | move X Y | up X Y
//   type TEXT               type into the focused field (\n, \b, \\ escapes, and \s for a space the
//                           line's trimming would drop)
//   open-url URL            hand a URL to the system, as the application's own openURL does
//   show-alert TITLE|MESSAGE|CANCEL|OTHER...
//                           show a system alert (an empty CANCEL: none); a tapped button is
//                           logged as "Alert button N (TITLE) tapped."
//   tap-alert INDEX|TITLE   tap a button of the topmost alert, by index (0 is the first added,
//                           the cancel button of a system alert) or by its title
//   screenshot FILE         PNG of the whole screen
//   dump-views FILE         JSON tree of every window and view
//   expect-log REGEX SECONDS  fail unless a log line matches within the time (real seconds)
//   quit                    stop here
// Every command's outcome is checked; the run fails at the first command that fails.
class ScenarioRunner {
public:
    struct Command {
        int line = 0;
        std::string name;
        std::string argument;  // the rest of the line, trimmed
    };

    // Parses the text; a malformed line makes the whole scenario invalid (error says where).
    static bool parse(const std::string& text, std::vector<Command>& commands, std::string& error);

    explicit ScenarioRunner(std::vector<Command> commands) : m_commands(std::move(commands)) {}
    // Runs every command; true when all succeeded. Failures are written to standard error.
    bool run();

private:
    bool execute(const Command& command, std::string& error);
    void settle();

    std::vector<Command> m_commands;
    std::size_t m_logCursor = 0;
    // Logs the buttons tapped on alerts the scenario showed.
    std::shared_ptr<ui::AlertViewDelegate> m_alertDelegate;
};

} // namespace host
