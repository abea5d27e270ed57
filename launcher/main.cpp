// main - the launcher program: finds the viewer and the sample next to itself and runs

#include "launcher.h"

#include <filesystem>

int main(int argc, char** argv)
{
    const unsigned closedAtStart = openStandardDescriptors();
    ignoreBrokenPipes();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // The directory of the running program, so an installation works from any prefix.
    const std::string running = programDirectory();
    const std::filesystem::path bin = running.empty() ? std::string(VINDRASOLEK_FULL_BINDIR) : running;
    const auto installed = [&](const char* fromBin) { return (bin / fromBin).lexically_normal().string(); };
    return runLauncher(arguments, installed(VINDRASOLEK_VIEWER_FROM_BIN), installed(VINDRASOLEK_SAMPLE_FROM_BIN),
                       closedAtStart);
}
