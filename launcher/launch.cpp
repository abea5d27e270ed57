// launch - the launcher from arguments to exit code: refusals, the table check, the run directory, the viewer's end

#include "launcher.h"
#include "terminal_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int refusedCode = 2;
constexpr int failedCode = 1;

const char* const usage =
    "Usage: vindrasolek [--size WIDTHxHEIGHT] [--quiet] [--] [FILE]\n"
    "Shows the comma-separated table FILE as a parallel-coordinates plot.\n"
    "Without FILE it opens the sample table that comes with the viewer.\n"
    "\n"
    "  --size WIDTHxHEIGHT  window size in pixels (default 1000x400)\n"
    "  --quiet              do not check the table before the start\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "  --                   end of the options: a FILE that begins with '-' follows\n"
    "\n"
    "Each run works in a directory of its own under $XDG_STATE_HOME/vindrasolek\n"
    "(~/.local/state/vindrasolek when unset), which keeps config.txt and log.txt.\n"
    "Exit status: 0 after a normal run, 1 when the viewer could not start or failed,\n"
    "2 when the command line or FILE is refused.\n";

void say(const std::string& text)
{
    std::fprintf(stderr, "vindrasolek: %s\n", text.c_str());
}

std::string workingDirectory()
{
    std::string path(256, '\0');
    while (getcwd(path.data(), path.size()) == nullptr) {
        if (errno != ERANGE) return "";
        path.resize(path.size() * 2);
    }
    path.resize(std::strlen(path.c_str()));
    return path;
}

std::string homeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

void checkTableOf(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return;
    // Reading a pipe or a device would take its bytes from the viewer.
    if (!S_ISREG(status.st_mode)) {
        say(terminalSafe(path) + " is not a regular file (a pipe or a device), so it is not checked");
        return;
    }
    TableFacts facts;
    std::string error;
    if (!checkTableFile(path, facts, error)) {
        say("cannot check " + terminalSafe(path) + ": " + error);
        return;
    }
    for (const std::string& line : describeTable(facts)) say(line);
}

void showLog(const std::string& runDir)
{
    std::ifstream in(runDir + "/log.txt", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (log.empty()) {
        say("the viewer left no log in " + runDir);
        return;
    }
    say("its log, " + runDir + "/log.txt:");
    const std::string text = windows1250ToUtf8(log);
    std::fputs(text.c_str(), stderr);
    if (text.back() != '\n') std::fputc('\n', stderr);
}

void reportEnd(const ViewerEnd& end, const std::string& viewer, const std::string& runDir)
{
    switch (end.kind) {
    case ViewerEnd::Kind::notStarted:
        say("cannot run the viewer " + viewer + ": " + end.error);
        return;
    case ViewerEnd::Kind::signalled:
        say("the viewer was ended by signal " + std::to_string(end.code) + " (" + strsignal(end.code) + ")");
        break;
    case ViewerEnd::Kind::exited:
        if (end.code == 0) {
            say("the viewer could not start");
        } else {
            say("the viewer ended with exit code " + std::to_string(end.code));
        }
        break;
    }
    showLog(runDir);
}

}  // namespace

int runLauncher(const std::vector<std::string>& arguments, const std::string& installedViewer,
                const std::string& installedSample)
{
    const LaunchOptions options = parseArguments(arguments);
    switch (options.action) {
    case LaunchOptions::Action::help:
        std::fputs(usage, stdout);
        return 0;
    case LaunchOptions::Action::version:
        std::printf("vindrasolek %s\n", VINDRASOLEK_VERSION);
        return 0;
    case LaunchOptions::Action::refuse:
        say(options.refusal);
        return refusedCode;
    case LaunchOptions::Action::run:
        break;
    }
    const std::string file = options.hasFile ? options.file : installedSample;
    const std::string refusal = pathRefusal(file);
    if (!refusal.empty()) {
        say(refusal);
        return refusedCode;
    }
    const std::string dataPath = absolutePath(file, workingDirectory());
    if (!options.quiet) checkTableOf(dataPath);

    const std::string home = homeDirectory();
    const std::string stateDir = stateDirectory(std::getenv("XDG_STATE_HOME"), home.c_str());
    if (stateDir.empty()) {
        say("no place for the run directory: HOME is not an absolute path and XDG_STATE_HOME is not set");
        return failedCode;
    }
    std::string error;
    const std::string runDir = makeRunDirectory(stateDir, error);
    if (runDir.empty()) {
        say(error);
        return failedCode;
    }
    const int lock = lockRunDirectory(runDir);
    pruneRunDirectories(stateDir, runDir, keptRunDirectories);
    const std::string font = findFont();
    if (font.empty()) say("DejaVu Sans is not installed, so the plot shows no text");
    int code = failedCode;
    if (!prepareRunDirectory(runDir, configText(options.width, options.height, dataPath), font, error)) {
        say(error);
    } else {
        const ViewerEnd end = runViewer(installedViewer, runDir);
        code = launcherExitCode(end);
        if (code != 0) reportEnd(end, installedViewer, runDir);
    }
    if (lock >= 0) close(lock);
    return code;
}
