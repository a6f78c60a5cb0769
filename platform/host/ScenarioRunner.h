#pragma once

#include <string>
#include <vector>

namespace host {

// Runs a scenario: one command per line, '#' starts a comment.
//   wait SECONDS            run the loop for real seconds (the virtual clock stands still)
//   advance SECONDS         move the virtual clock, firing timers in order
//   tap X Y                 touch down and up at a screen point
//   down X Y | move X Y | up X Y
//   type TEXT               type into the focused field (\n, \b and \\ escapes)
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
};

} // namespace host
