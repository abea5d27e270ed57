// launch - the launcher from arguments to exit code: refusals, the table check, the run directory, the viewer's end

#include "launcher.h"
#include "terminal_text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr int refusedCode = 2;
constexpr int failedCode = 1;

void say(const std::string& text)
{
    std::fprintf(stderr, "vindrasolek: %s\n", text.c_str());
}

// A refusal or failure: on stderr, and on the desktop too when the launcher was opened from there.
int endWith(int code, const std::string& text, bool fromDesktop)
{
    say(text);
    if (fromDesktop) notifyDesktop(text);
    return code;
}

// The working directory; empty when it cannot be named (it was removed, or the path is too long).
std::string workingDirectory()
{
    errno = 0;
    std::string path(256, '\0');
    while (getcwd(path.data(), path.size()) == nullptr) {
        if (errno != ERANGE) return "";
        path.resize(path.size() * 2);
    }
    path.resize(std::strlen(path.c_str()));
    // A working directory that was removed reads as "(unreachable)/...".
    if (path.empty() || path[0] != '/') return "";
    return path;
}

std::string homeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// Writes the text to stdout; false when it cannot be written whole.
bool print(const std::string& text)
{
    const bool written = std::fputs(text.c_str(), stdout) >= 0;
    return std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0;
}

std::vector<std::string> ownEnvironment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

void checkTableOf(const std::string& path)
{
    struct stat status {};
    // Reading a pipe or a device would take its bytes from the viewer.
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    TableFacts facts;
    std::string error;
    if (!checkTableFile(path, facts, error)) {
        say("cannot check " + path + ": " + error);
        return;
    }
    for (const std::string& line : describeTable(facts)) say(line);
}

void showLog(const std::string& runDir, int runFd)
{
    std::string log;
    const int fd = openat(runFd, "log.txt", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        char chunk[65536];
        ssize_t got;
        while ((got = read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
            if (got > 0) log.append(chunk, static_cast<std::size_t>(got));
        }
        close(fd);
    }
    if (log.empty()) {
        say("the viewer left no log in " + terminalSafe(runDir));
        return;
    }
    say("its log, " + terminalSafe(runDir + "/log.txt") + ":");
    // Line by line, so the log's own line ends stay while every other control byte is shown escaped.
    const std::string text = windows1250ToUtf8(log);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string shown = terminalSafe(line) + "\n";
        std::fputs(shown.c_str(), stderr);
        at = end + 1;
    }
}

// Tells how the viewer ended, then shows its log; the text for the desktop is the first line.
std::string reportEnd(const ViewerEnd& end, const std::string& viewer, const std::string& runDir, int runFd)
{
    std::string text;
    switch (end.kind) {
    case ViewerEnd::Kind::notStarted:
        text = "cannot run the viewer " + quotedName(viewer) + ": " + end.error;
        say(text);
        return text;
    case ViewerEnd::Kind::signalled:
        text = "the viewer was ended by signal " + std::to_string(end.code) + " (" + strsignal(end.code) + ")";
        break;
    case ViewerEnd::Kind::exited:
        text = end.code == 0 ? "the viewer could not start"
                             : "the viewer ended with exit code " + std::to_string(end.code);
        break;
    }
    say(text);
    showLog(runDir, runFd);
    return text;
}

}  // namespace

int runLauncher(const std::vector<std::string>& arguments, const std::string& installedViewer,
                const std::string& installedSample, unsigned closedAtStart)
{
    const LaunchOptions options = parseArguments(arguments);
    // What was asked for cannot reach a stdout that was closed.
    const bool stdoutOpen = (closedAtStart & (1u << STDOUT_FILENO)) == 0;
    switch (options.action) {
    case LaunchOptions::Action::help:
        return stdoutOpen && print(usageText) ? 0 : failedCode;
    case LaunchOptions::Action::version:
        return stdoutOpen && print(std::string("vindrasolek ") + VINDRASOLEK_VERSION + "\n") ? 0 : failedCode;
    case LaunchOptions::Action::refuse:
        return endWith(refusedCode, options.refusal, options.fromDesktop);
    case LaunchOptions::Action::run:
        break;
    }
    const bool desktop = options.fromDesktop;
    const std::string file = options.hasFile ? options.file : installedSample;
    const std::string refusal = pathRefusal(file);
    if (!refusal.empty()) return endWith(refusedCode, refusal, desktop);
    const std::string cwd = file[0] == '/' ? "/" : workingDirectory();
    if (cwd.empty()) {
        return endWith(refusedCode, "cannot name the working directory for " + quotedName(file) + ": " +
                                        std::strerror(errno != 0 ? errno : ENOENT),
                       desktop);
    }
    const std::string dataPath = absolutePath(file, cwd);
    // The viewer and the check open the path as it stands, which the system refuses from PATH_MAX on.
    if (dataPath.size() >= PATH_MAX) {
        return endWith(refusedCode, "the absolute path of " + quotedName(file) + " is " +
                                        std::to_string(dataPath.size()) + " bytes long, more than the " +
                                        std::to_string(PATH_MAX - 1) + " a file can be opened by",
                       desktop);
    }
    if (!options.quiet) checkTableOf(dataPath);

    const std::string noDisplay =
        displayRefusal(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("SDL_VIDEODRIVER"));
    if (!noDisplay.empty()) return endWith(failedCode, noDisplay, desktop);
    const std::string home = homeDirectory();
    const std::string stateDir = stateDirectory(std::getenv("XDG_STATE_HOME"), home.c_str());
    if (stateDir.empty()) {
        return endWith(failedCode,
                       "no place for the run directory: HOME is not an absolute path and XDG_STATE_HOME is "
                       "unset, empty or relative",
                       desktop);
    }
    std::string error;
    const int stateFd = openStateDirectory(stateDir, error);
    if (stateFd < 0) return endWith(failedCode, error, desktop);
    const std::string font = findFont();
    if (font.empty()) say("DejaVu Sans is not installed, so the plot shows no text");

    RunDirectory run;
    if (!makeRunDirectory(stateFd, run, error)) {
        close(stateFd);
        return endWith(failedCode, error, desktop);
    }
    timeval now {};
    gettimeofday(&now, nullptr);
    pruneRunDirectories(stateFd, run.name, keptRunDirectories, runNameStamp(now.tv_sec, now.tv_usec));
    close(stateFd);
    const std::string runDir = stateDir + "/" + run.name;
    int code = failedCode;
    ViewerEnd end;
    if (!prepareRunDirectory(run.fd, configText(options.width, options.height, dataPath), font, error)) {
        endWith(failedCode, error, desktop);
    } else {
        end = runViewerProcess(installedViewer, run.fd, viewerEnvironment(ownEnvironment(), usableProcessors()));
        code = launcherExitCode(end);
        // A viewer ended by the signal the launcher passed on to it ended as asked, not by a fault.
        const bool endedAsAsked = end.launcherSignal != 0 && end.kind == ViewerEnd::Kind::signalled &&
                                  end.code == end.launcherSignal;
        if (code != 0 && !endedAsAsked) {
            const std::string text = reportEnd(end, installedViewer, runDir, run.fd);
            if (desktop) notifyDesktop(text);
        }
    }
    close(run.fd);
    if (end.launcherSignal != 0) endBySignal(end.launcherSignal);
    return code;
}
