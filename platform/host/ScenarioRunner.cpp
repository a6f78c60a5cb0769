/*
 * Reads and runs test scenarios. parse turns a text of one command per line into Command records,
 * checking only their names, and run executes them in order, stopping at the first failure or at
 * quit. After each command, and between the press and release of a tap, settle drains the main run
 * loop and renders a frame, so the next command sees the result. execute checks each command's
 * argument and drives the application, the alert views, the compositor or the log; its errors are
 * reported with the line number parse kept.
 */
#include "platform/host/ScenarioRunner.h"

#include "platform/controls/AlertView.h"
#include "platform/controls/Button.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/host/ViewDump.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"

#include <charconv>
#include <cstdio>
#include <regex>
#include <sstream>

namespace host {

namespace {

// Strips spaces, tabs and carriage returns at both ends, so files with CRLF line ends parse; an
// all-blank text gives an empty string.
std::string trim(const std::string& s) {
    auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return "";
    auto end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

// The whole text must be a number: '1.5' passes, while '1.5s', ' 1' and an empty text fail, and
// from_chars takes no leading '+'.
bool parseNumber(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool parsePoint(const std::string& argument, gfx::Point& point) {
    std::istringstream in(argument);
    std::string x, y, rest;
    // Exactly two words: '10 20' passes, '10' and '10 20 30' fail.
    if (!(in >> x >> y) || (in >> rest))
        return false;
    return parseNumber(x, point.x) && parseNumber(y, point.y);
}

// The escapes \n, \b, \t and \s become newline, backspace, tab and space; any other escaped
// character stands for itself, so a doubled backslash gives one, and a lone backslash at the end
// is kept.
std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out.push_back(c == 'n' ? '\n' : c == 'b' ? '\b' : c == 't' ? '\t' : c == 's' ? ' ' : c);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// parse rejects any first word not in this list; execute has a branch for each name but quit,
// which run handles.
const std::vector<std::string> kCommands{"wait",       "advance",    "tap",        "down",       "move",
                                         "up",         "type",       "open-url",   "show-alert", "tap-alert",
                                         "screenshot", "dump-views", "expect-log", "quit"};

// Always yields at least one part, each trimmed: 'a| b|' gives 'a', 'b' and an empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        parts.push_back(trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

class LoggingAlertDelegate : public ui::AlertViewDelegate {
public:
    // Records each tap in the log with the button's index and title, so a scenario can wait for it
    // with expect-log.
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override {
        core::Log::write("Alert button " + std::to_string(buttonIndex) + " (" +
                         alertView.buttonTitleAtIndex(buttonIndex) + ") tapped.");
    }
};

// The button of the topmost alert that the argument names, by index or title.
std::shared_ptr<ui::Button> alertButton(const std::string& argument, std::string& error) {
    // The last alert still taking taps is treated as the topmost.
    auto alerts = ui::AlertView::visibleAlerts();
    // One already fading out takes no more taps.
    std::erase_if(alerts, [](const auto& alert) { return alert->isDismissing(); });
    if (alerts.empty()) {
        error = "no alert is shown";
        return nullptr;
    }
    const auto& alert = alerts.back();
    int index = -1;
    // A whole-number argument is an index and titles are not compared, so '1' picks button 1 even
    // if some button is titled '1'; among equal titles the last one wins.
    auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), index);
    const bool isIndex = ec == std::errc() && end == argument.data() + argument.size();
    std::string titles;
    for (int i = 0; i < alert->numberOfButtons(); ++i) {
        if (!isIndex && alert->buttonTitleAtIndex(i) == argument)
            index = i;
        // The list reads, for example, '0 Cancel, 1 Call' and is quoted in the error.
        titles += (i ? ", " : "") + std::to_string(i) + " " + alert->buttonTitleAtIndex(i);
    }
    if (auto button = alert->buttonAtIndex(index))
        return button;
    error = "the alert \"" + alert->title() + "\" has no button '" + argument + "' (it has: " + titles + ")";
    return nullptr;
}

} // namespace

bool ScenarioRunner::parse(const std::string& text, std::vector<Command>& commands, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    // Counts every line, blank and comment lines included, so errors name the scenario file's own
    // line numbers.
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        Command command;
        command.line = number;
        auto space = line.find_first_of(" \t");
        command.name = line.substr(0, space);
        // The argument is the rest of the line, trimmed; it may contain spaces, as type and
        // expect-log need.
        command.argument = space == std::string::npos ? "" : trim(line.substr(space));
        if (std::find(kCommands.begin(), kCommands.end(), command.name) == kCommands.end()) {
            error = "line " + std::to_string(number) + ": unknown command '" + command.name + "'";
            return false;
        }
        commands.push_back(std::move(command));
    }
    return true;
}

void ScenarioRunner::settle() {
    // Let queued calls and ready transfers run, then paint what changed.
    auto& loop = core::RunLoop::main();
    // Runs non-blocking iterations until iterate returns false, at most 1000 of them, so work that
    // keeps queuing more work cannot hold the scenario forever.
    for (int i = 0; i < 1000 && loop.iterate(false); ++i) {
    }
    ui::Compositor::shared().renderFrame();
}

bool ScenarioRunner::run() {
    m_logCursor = 0;
    for (const auto& command : m_commands) {
        // quit ends the run as a success; the commands after it are not executed.
        if (command.name == "quit")
            return true;
        std::string error;
        if (!execute(command, error)) {
            std::fprintf(stderr, "scenario line %d (%s): %s\n", command.line, command.name.c_str(), error.c_str());
            return false;
        }
        settle();
    }
    return true;
}

bool ScenarioRunner::execute(const Command& command, std::string& error) {
    auto& loop = core::RunLoop::main();
    auto& app = ui::Application::shared();
    const std::string& arg = command.argument;

    if (command.name == "wait" || command.name == "advance") {
        double seconds = 0;
        // 'wait -1' and 'wait soon' fail; zero seconds is allowed.
        if (!parseNumber(arg, seconds) || seconds < 0) {
            error = "needs a number of seconds";
            return false;
        }
        if (command.name == "wait") {
            loop.runFor(seconds);
        } else {
            // advance is refused while the loop keeps real time, since it moves only the virtual
            // clock.
            if (loop.clockMode() == core::RunLoop::ClockMode::Real) {
                error = "advance needs --virtual-time";
                return false;
            }
            loop.advance(seconds);
        }
        return true;
    }
    if (command.name == "tap" || command.name == "down" || command.name == "move" || command.name == "up") {
        gfx::Point p;
        if (!parsePoint(arg, p)) {
            error = "needs X Y";
            return false;
        }
        if (command.name == "tap") {
            // A tap is a press, a settle so the press is handled and painted, then a release at
            // the same point; run settles again afterwards.
            app.touchDown(p);
            settle();
            app.touchUp(p);
        } else if (command.name == "down") {
            app.touchDown(p);
        } else if (command.name == "move") {
            app.touchMove(p);
        } else {
            app.touchUp(p);
        }
        return true;
    }
    if (command.name == "type") {
        // For example 'type hello\n' types hello and then a newline, which a text field takes as
        // its return key.
        app.typeText(unescape(arg));
        return true;
    }
    if (command.name == "open-url") {
        // Refused URLs are not a failure of the command: the log says what happened.
        app.openURL(arg);
        return true;
    }
    if (command.name == "show-alert") {
        auto parts = split(arg, '|');
        // split returns at least one part, so parts[0] always exists.
        if (parts[0].empty()) {
            error = "needs TITLE|MESSAGE|CANCEL|OTHER...";
            return false;
        }
        // Pads to three parts so title, message and cancel title can be read: 'Hi' becomes 'Hi'
        // and two empty parts.
        parts.resize(std::max<std::size_t>(parts.size(), 3));
        // Fails only when there is neither a cancel title nor another button: 'Hi|Text' fails,
        // while 'Hi|Text||OK' shows an alert with OK alone.
        if (parts[2].empty() && parts.size() == 3) {
            error = "an alert needs a button to be dismissed with";
            return false;
        }
        // One logging delegate, made on first use, serves every scenario alert, so each button tap
        // appears in the log.
        if (!m_alertDelegate)
            m_alertDelegate = std::make_shared<LoggingAlertDelegate>();
        std::optional<std::string> cancel;
        if (!parts[2].empty())
            cancel = parts[2];
        ui::AlertView::create(parts[0], parts[1], m_alertDelegate, cancel, {parts.begin() + 3, parts.end()})
            ->show();
        return true;
    }
    if (command.name == "tap-alert") {
        auto button = alertButton(arg, error);
        if (!button)
            return false;
        // Converts the button's bounds into its window's space, then the centre into screen
        // points, which is where touchDown takes its point.
        gfx::Rect r = button->convertRectToView(button->bounds(), nullptr);
        gfx::Point p = button->window()->convertPointToScreen({r.midX(), r.midY()});
        app.touchDown(p);
        settle();
        app.touchUp(p);
        return true;
    }
    if (command.name == "screenshot" || command.name == "dump-views") {
        if (arg.empty()) {
            error = "needs a file name";
            return false;
        }
        core::Data data;
        if (command.name == "screenshot") {
            auto image = ui::Compositor::shared().screenImage();
            // A missing image gives empty data, which the check below reports as a failure to
            // write.
            data = image ? image->encodePng() : core::Data();
        } else {
            data = core::Data::fromString(ViewDump::dumpAllWindows() + "\n");
        }
        // Empty data counts as a failure without any write being tried.
        if (data.empty() || !core::FileSystem::writeAtomically(arg, data)) {
            error = "could not write '" + arg + "'";
            return false;
        }
        return true;
    }
    if (command.name == "expect-log") {
        // The last word is the timeout, so the pattern may contain spaces: 'expect-log Call to .*
        // ended 2' waits up to two seconds.
        auto space = arg.find_last_of(" \t");
        double seconds = 0;
        if (space == std::string::npos || !parseNumber(arg.substr(space + 1), seconds)) {
            error = "needs REGEX SECONDS";
            return false;
        }
        std::regex pattern;
        try {
            // std::regex's default grammar, ECMAScript, applies to the pattern.
            pattern = std::regex(trim(arg.substr(0, space)));
        } catch (const std::regex_error&) {
            error = "bad regular expression";
            return false;
        }
        if (core::Log::waitForLine(pattern, seconds))
            return true;
        error = "no log line matched within " + core::NumberText::fixed(seconds) + " seconds";
        return false;
    }
    error = "unknown command";
    return false;
}

} // namespace host
