// main - the launcher program: finds the viewer and the sample next to itself and runs

#include "launcher.h"

#include <climits>
#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace {

// The directory of the running program, so an installation works from any prefix.
std::string programDirectory()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return VINDRASOLEK_FULL_BINDIR;
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

}  // namespace

int main(int argc, char** argv)
{
    const unsigned closedAtStart = openStandardDescriptors();
    // A reader that went away must not end the launcher before its viewer; writes then fail quietly.
    signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::filesystem::path bin = programDirectory();
    const auto installed = [&](const char* fromBin) { return (bin / fromBin).lexically_normal().string(); };
    return runLauncher(arguments, installed(VINDRASOLEK_VIEWER_FROM_BIN), installed(VINDRASOLEK_SAMPLE_FROM_BIN),
                       closedAtStart);
}
