// options - the launcher's command line: the size, quiet, the findings' files, from-desktop, help, version
// and the one table

#include "launcher.h"
#include "terminal_text.h"

#include <cstring>

namespace {

// A side of the window: decimal digits only, 1 to largestSide.
bool readSide(std::string_view text, std::uint32_t largestSide, std::uint32_t& side)
{
    // Five characters hold 99999 at most, so the sum below cannot overflow 32 bits. Leading zeros
    // count towards the five: "00800" reads as 800, "000800" is refused.
    if (text.empty() || text.size() > 5) return false;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // "0" and "00000" pass the digit test and are caught only here. side is written after the last
    // check, so a refused text leaves it as it was.
    if (value == 0 || value > largestSide) return false;
    side = value;
    return true;
}

// WIDTHxHEIGHT, as 800x600.
bool readSize(std::string_view text, std::uint32_t& width, std::uint32_t& height)
{
    // The first x splits the text, so "800x600x2" hands "600x2" to readSide, which refuses it at
    // the second x.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    // The width is stored before the height is read: "800xabc" sets width to 800 and still returns
    // false, so a caller must drop both on false.
    return readSide(text.substr(0, x), largestWidth, width) && readSide(text.substr(x + 1), largestHeight, height);
}

// The value of an option given as "--name VALUE" or "--name=VALUE"; false when it has none. A separate
// value may not begin with a dash, so a forgotten value never takes the next option for a file name.
bool optionValue(const std::vector<std::string>& arguments, std::size_t& i, const std::string& name, std::string& value)
{
    const std::string& argument = arguments[i];
    // Callers match with isOption first, so a longer argument has '=' right after the name. With
    // "--picture=a.png" the name takes 9 characters and the value starts at 10. "--picture=" gives
    // an empty value and true, which the caller has to catch.
    if (argument.size() > name.size()) {
        value = argument.substr(name.size() + 1);
        return true;
    }
    // Only a separate value is tested for the dash; "--picture=-a.png" returned above with
    // "-a.png".
    if (i + 1 == arguments.size() || arguments[i + 1].rfind('-', 0) == 0) return false;
    // Moves the caller's index onto the value, so the caller's loop steps past it and does not
    // read it as TABLE.
    value = arguments[++i];
    return true;
}

// Whether the argument is the option name, alone or with "=VALUE".
bool isOption(const std::string& argument, const std::string& name)
{
    // An argument shorter than name already fails the comparison, so the index after it stays in
    // range. The '=' test keeps "--pictures" from passing for "--picture".
    return argument.compare(0, name.size(), name) == 0 &&
           (argument.size() == name.size() || argument[name.size()] == '=');
}

// Starts from fresh options, so everything read before the fault is dropped, fromDesktop included;
// parseArguments sets that one again.
LaunchOptions refused(std::string reason)
{
    LaunchOptions options;
    options.action = LaunchOptions::Action::refuse;
    options.refusal = std::move(reason);
    return options;
}

}  // namespace

// Option names and the 1000x400 example are repeated by hand in readArguments; a change to either
// belongs in both places.
const char* const usageText =
    "Usage: vindrasolek [--size WIDTHxHEIGHT] [--quiet] [--selection FILE] [--picture FILE] [--from-desktop] [--] "
    "[TABLE]\n"
    "Shows the comma-separated TABLE as a parallel-coordinates plot.\n"
    "Without TABLE it opens the sample table that comes with the viewer.\n"
    "\n"
    "  --size WIDTHxHEIGHT  window size in pixels (default 1000x400, wider when the\n"
    "                       control bar needs it, up to the display's width)\n"
    "  --quiet              do not check the table before the start, nor tell\n"
    "                       what was written after the end\n"
    "  --selection FILE     after a normal end, write the header and the records\n"
    "                       that pass the ranges to FILE\n"
    "  --picture FILE       after a normal end, write the last frame to FILE as a PNG\n"
    "  --from-desktop       also show a refusal or failure on the desktop\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "  --                   end of the options: a TABLE that begins with '-' follows\n"
    "\n"
    "A FILE is replaced whole (a link there is replaced, not followed), and only\n"
    "after a normal end; otherwise it is left as it was.\n"
    "Each run works in a directory of its own under $XDG_STATE_HOME/vindrasolek\n"
    "(~/.local/state/vindrasolek when the variable is unset, empty or relative),\n"
    "which keeps config.txt and log.txt.\n"
    "Exit status: 0 after a normal run, 1 when the viewer could not start or failed\n"
    "or a FILE could not be written, 2 when the command line, TABLE or a FILE is\n"
    "refused.\n";

namespace {

// Whether --from-desktop stands among the options, before any "--".
bool fromDesktopAsked(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--") return false;
        if (argument == "--from-desktop") return true;
    }
    return false;
}

// One pass from left to right that ends at the first fault, --help or --version: "--help --bogus"
// shows the help, "--bogus --help" is refused. A repeated option with a value keeps the last one,
// while a second TABLE is refused.
LaunchOptions readArguments(const std::vector<std::string>& arguments)
{
    LaunchOptions options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is a file name like any other.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            // An empty argument lands here too and counts as a TABLE, so hasFile, not an empty
            // file, tells whether one was given.
            if (options.hasFile) return refused("only one TABLE may be given, not also " + quotedName(argument));
            options.hasFile = true;
            options.file = argument;
        } else if (argument == "--") {
            // Only the first "--" gets here; a second one is taken as TABLE, because optionsEnded
            // is tested first.
            optionsEnded = true;
        } else if (argument == "--help") {
            options.action = LaunchOptions::Action::help;
            return options;
        } else if (argument == "--version") {
            options.action = LaunchOptions::Action::version;
            return options;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--from-desktop") {
            options.fromDesktop = true;
        } else if (isOption(argument, "--selection") || isOption(argument, "--picture")) {
            // Cut at the first '=', so "--selection=a=b.csv" names "--selection" and keeps
            // "a=b.csv" as its value; without '=' the whole argument is the name.
            const std::string name = argument.substr(0, argument.find('='));
            std::string& file = name == "--selection" ? options.selectionFile : options.pictureFile;
            // optionValue has to run first: it fills file, and the emptiness test then catches
            // "--picture=" or a separate empty argument.
            if (!optionValue(arguments, i, name, file) || file.empty()) {
                return refused(name + " needs FILE, as " + (name == "--selection" ? "found.csv" : "plot.png"));
            }
        } else if (argument == "--size" || argument.rfind("--size=", 0) == 0) {
            std::string size;
            if (argument == "--size") {
                if (i + 1 == arguments.size()) return refused("--size needs WIDTHxHEIGHT, as 1000x400");
                // Unlike optionValue, this takes the next argument even when it begins with a
                // dash: "--size --quiet" is reported as a malformed size.
                size = arguments[++i];
            } else {
                size = argument.substr(std::strlen("--size="));
            }
            options.sizeGiven = true;
            if (!readSize(size, options.width, options.height)) {
                return refused("malformed size " + quotedName(size) + ": give WIDTHxHEIGHT, the width from 1 to " +
                               std::to_string(largestWidth) + " and the height from 1 to " +
                               std::to_string(largestHeight) + ", as 1000x400");
            }
        } else {
            return refused("unknown option " + quotedName(argument) + " (see --help)");
        }
    }
    return options;
}

}  // namespace

LaunchOptions parseArguments(const std::vector<std::string>& arguments)
{
    LaunchOptions options = readArguments(arguments);
    // A refusal of the options is shown on the desktop too when that was asked, before or after the fault.
    if (options.action == LaunchOptions::Action::refuse) options.fromDesktop = fromDesktopAsked(arguments);
    return options;
}

// Empty when the path can be used, otherwise the reason. The text of the path is judged before the
// file system is asked.
std::string pathRefusal(const std::string& path)
{
    if (path.empty()) return "the file name is empty";
    // Tested apart from the file itself, since a name with a line break can belong to a readable
    // file.
    if (!configCarriesPath(path)) {
        return "the file name holds a line break, which config.txt cannot carry";
    }
    return tableFileRefusal(path);
}
