/*
 * Turns the pennant-flex command line into FlexToolOptions, throwing std::invalid_argument with a
 * message that names the bad argument. parse reads the command first, then the options and the one
 * ad file in any order. It then checks what the chosen command requires, while wholeNumber and
 * secondsList check the numeric values.
 */
#include "tools/pennant-flex/FlexToolOptions.h"

#include "platform/foundation/NumberText.h"

#include <charconv>
#include <cmath>

namespace {

std::invalid_argument fault(const std::string& why) {
    return std::invalid_argument(why);
}

// Accepts only a complete decimal number within [low, high]. With low 1 and high 4096, the texts
// "0", "12a", "" and "5000" all throw, naming `what` and quoting the text.
int wholeNumber(const std::string& text, int low, int high, const std::string& what) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw fault(what + " must be a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

// "0,0.25,1": seconds, none negative; a frame an hour in is as far as anyone looks.
std::vector<double> secondsList(const std::string& text) {
    std::vector<double> result;
    std::size_t start = 0;
    while (true) {
        // Splits on every comma, so empty items are kept and then rejected: "1,,2" fails on "",
        // and a trailing comma fails as well.
        const std::size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto seconds = core::NumberText::parse(item);
        // The bounds are inclusive, so 0 and 3600 both pass.
        if (!seconds || *seconds < 0 || *seconds > 3600)
            throw fault("--at takes seconds from 0 to 3600, separated by commas, not \"" + item + "\"");
        // -0 passes the check above, being not less than 0. Storing it as 0.0 names its frame
        // frame-0.png, because the name is printed from the value.
        result.push_back(*seconds == 0 ? 0.0 : *seconds);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // The count is checked only after every item has parsed, so a bad item is reported before a
    // list that is too long.
    if (result.size() > 1000)
        throw fault("--at takes at most 1000 times");
    return result;
}

} // namespace

FlexToolOptions FlexToolOptions::parse(const std::vector<std::string>& arguments) {
    FlexToolOptions options;
    // No arguments, or a help word, gives the default options, whose command is Help.
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help")
        return options;
    if (arguments[0] == "render")
        options.command = Command::Render;
    else if (arguments[0] == "lint")
        options.command = Command::Lint;
    else
        throw fault("unknown command \"" + arguments[0] + "\" (render or lint)");

    bool sawTimes = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument as this option's value by advancing i, so the value is never
        // read as an option or a file; an option at the end throws.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw fault(argument + " needs a value");
            return arguments[++i];
        };
        // A repeated option replaces the earlier value.
        if (argument == "--at") {
            options.times = secondsList(value());
            sawTimes = true;
        } else if (argument == "--out") {
            options.outDir = value();
            if (options.outDir.empty())
                throw fault("--out needs a folder");
        } else if (argument == "--size") {
            const std::string& size = value();
            // Splits at the first 'x': "300x50" gives width 300 and height 50, while "300x50x2"
            // fails because "50x2" is not a whole number.
            const auto x = size.find('x');
            if (x == std::string::npos)
                throw fault("--size is WIDTHxHEIGHT, as in 320x48, not \"" + size + "\"");
            options.width = wholeNumber(size.substr(0, x), 1, 4096, "the width of --size");
            options.height = wholeNumber(size.substr(x + 1), 1, 4096, "the height of --size");
        } else if (argument == "--page") {
            options.page = wholeNumber(value(), 0, 1000000, "--page");
        } else if (argument == "--assets") {
            options.assetsDir = value();
            if (options.assetsDir.empty())
                throw fault("--assets needs a folder");
        } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
            throw fault("unknown option " + argument);
        } else if (options.adFile.empty()) {
            options.adFile = argument;
        } else {
            throw fault("one ad file at a time (" + options.adFile + " and " + argument + ")");
        }
    }
    if (options.adFile.empty())
        throw fault("which ad file?");
    // These checks come after the loop, so options may appear before or after the file.
    if (options.command == Command::Render) {
        if (!sawTimes)
            throw fault("render needs --at with the seconds to draw");
        if (options.outDir.empty())
            throw fault("render needs --out with the folder for the pictures");
    } else if (sawTimes || !options.outDir.empty() || options.page) {
        throw fault("--at, --out and --page are for render");
    }
    return options;
}

std::string FlexToolOptions::usage() {
    return "usage: pennant-flex render AD.json --at 0,0.25,0.5,1 --out DIR [--size 320x48] [--page N]\n"
           "                    [--assets DIR]\n"
           "       pennant-flex lint AD.json [--size 320x48] [--assets DIR]\n"
           "AD.json is an ad file of a catalog or a bare markup object. render writes one PNG per time\n"
           "(seconds after the ad first appears); --page opens every paged area on page N. Assets come\n"
           "from --assets (by the file name of their URL), else from the catalog's static folder for\n"
           "{base}/static/ URLs, else from their URLs. lint prints what the client would leave out or\n"
           "default, and exits with 1 when the ad would fail to load.\n";
}
