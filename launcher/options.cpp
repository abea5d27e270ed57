// options - the launcher's command line: the size, quiet, help, version and the one file

#include "launcher.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Larger sizes reach the window only by their low 16 bits.
constexpr std::uint32_t largestSide = 65535;

// A side of the window: decimal digits only, 1 to largestSide.
bool readSide(std::string_view text, std::uint32_t& side)
{
    if (text.empty() || text.size() > 5) return false;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value == 0 || value > largestSide) return false;
    side = value;
    return true;
}

// WIDTHxHEIGHT, as 800x600.
bool readSize(std::string_view text, std::uint32_t& width, std::uint32_t& height)
{
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    return readSide(text.substr(0, x), width) && readSide(text.substr(x + 1), height);
}

LaunchOptions refused(std::string reason)
{
    LaunchOptions options;
    options.action = LaunchOptions::Action::refuse;
    options.refusal = std::move(reason);
    return options;
}

}  // namespace

LaunchOptions parseArguments(const std::vector<std::string>& arguments)
{
    LaunchOptions options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is a file name like any other.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (options.hasFile) return refused("only one FILE may be given, not also '" + argument + "'");
            options.hasFile = true;
            options.file = argument;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            options.action = LaunchOptions::Action::help;
            return options;
        } else if (argument == "--version") {
            options.action = LaunchOptions::Action::version;
            return options;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--size" || argument.rfind("--size=", 0) == 0) {
            std::string size;
            if (argument == "--size") {
                if (i + 1 == arguments.size()) return refused("--size needs WIDTHxHEIGHT, as 1000x400");
                size = arguments[++i];
            } else {
                size = argument.substr(std::strlen("--size="));
            }
            if (!readSize(size, options.width, options.height)) {
                return refused("malformed size '" + size + "': give WIDTHxHEIGHT, each from 1 to " +
                               std::to_string(largestSide) + ", as 1000x400");
            }
        } else {
            return refused("unknown option '" + argument + "' (see --help)");
        }
    }
    return options;
}

std::string pathRefusal(const std::string& path)
{
    if (path.empty()) return "the file name is empty";
    // config.txt holds the path as one line.
    if (path.find_first_of("\r\n") != std::string::npos) {
        return "the file name holds a line break, which config.txt cannot carry";
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return "cannot open '" + path + "': " + std::strerror(errno);
    }
    if (S_ISDIR(status.st_mode)) return "'" + path + "' is a directory, not a table";
    // Without O_NONBLOCK a named pipe would wait here for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot read '" + path + "': " + std::strerror(errno);
    close(fd);
    return "";
}

std::string absolutePath(const std::string& path, const std::string& workingDirectory)
{
    if (!path.empty() && path[0] == '/') return path;
    if (!workingDirectory.empty() && workingDirectory.back() == '/') return workingDirectory + path;
    return workingDirectory + "/" + path;
}
