// launcher_run - the built launcher run as a child with the real viewer, and what its tests read of it

#include "launcher_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

// Starts the launcher in a forked child and follows it to its end. In launch the child sets up its
// descriptors, environment and directory before execv, while the parent polls the run directories
// until a new log shows a finished start, then sends the signal or calls whenStarted, reaps the
// child and reads back its output. That output goes to two fixed file names in the working
// directory, which the next launch there empties, so launches sharing a directory must not
// overlap. The /proc readers relate processes to their parents, and eventually polls for other
// conditions.
const std::string launcherProgram = VINDRASOLEK_LAUNCHER;
const std::string stagedSample = VINDRASOLEK_STAGED_SAMPLE;
const std::string smallTable = "a,b\n1,2\n3,4\n";

namespace {

// A process's /proc file, empty when it cannot be read. The process may end while it is read, and then a
// read fails with ESRCH, which a file stream would turn into an exception.
std::string readProcessFile(const std::string& path)
{
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
    close(fd);
    // A read error drops the part already read, so callers see a whole file or nothing.
    return got < 0 ? std::string() : bytes;
}

// Opens what a standard descriptor of the launcher is to be on fd: the file, /dev/null-like paths, or closed.
void redirect(int fd, const std::string& to, const char* file)
{
    if (to == "closed") {
        close(fd);
        return;
    }
    const int opened = open(to == "file" ? file : to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(opened, fd);
    // With stdout closed, the open for stderr can get descriptor 1; closing it after dup2 leaves
    // stdout closed as asked. When the open already landed on fd itself, closing it would undo the
    // redirection.
    if (opened != fd) close(opened);
}

}  // namespace

std::string inDirectory(const char* value)
{
    return (fs::current_path() / value).string();
}

std::vector<std::string> runDirectories(const std::string& stateDir)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms turn a missing directory into an empty list instead of an exception, so
    // this can be polled before the directory is made.
    for (fs::directory_iterator it(stateDir, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool startedUp(const std::string& log)
{
    const std::string fontLine = fontOpenedLine();
    std::size_t count = 0;
    for (std::size_t at = log.find(fontLine); at != std::string::npos; at = log.find(fontLine, at + 1)) ++count;
    // Exactly three: with two the start is still under way, and a fourth would make this false
    // again.
    return count == 3;
}

pid_t parentOf(pid_t pid)
{
    const std::string stat = readProcessFile("/proc/" + std::to_string(pid) + "/stat");
    // The process name stands in parentheses and may itself hold spaces or ")", so the fields are
    // read after the last one: "42 (a) b) S 7" gives state S and parent 7.
    const std::size_t close = stat.rfind(')');
    char state = 0;
    int ppid = -1;
    if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return -1;
    return static_cast<pid_t>(ppid);
}

pid_t childOf(pid_t parent)
{
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readProcessFile((it->path() / "stat").string());
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
            return static_cast<pid_t>(std::stoi(pid));
        }
    }
    return -1;
}

LaunchEnd launch(const Launch& how, int signal, bool toViewer, const std::string& stateDir)
{
    const std::string watched = stateDir.empty() ? inDirectory("state") + "/vindrasolek" : stateDir;
    // Taken before the fork: run directories of earlier launches may already hold finished logs,
    // which would otherwise count as this start.
    const std::vector<std::string> before = runDirectories(watched);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(launcherProgram.c_str()));
    for (const std::string& a : how.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // "state" stands for the absolute path of ./state; any other value is passed as it is.
    const std::string xdg = how.xdgStateHome == nullptr                   ? ""
                            : std::strcmp(how.xdgStateHome, "state") == 0 ? inDirectory("state")
                                                                          : how.xdgStateHome;
    const std::string home = how.home != nullptr ? inDirectory(how.home) : "";

    writeFile("launcher-out.txt", "");
    writeFile("launcher-err.txt", "");
    const pid_t child = fork();
    if (child == 0) {
        // The output files are opened before any chdir below, so their relative names resolve in
        // the test's directory.
        redirect(STDOUT_FILENO, how.stdoutTo, "launcher-out.txt");
        redirect(STDERR_FILENO, how.stderrTo, "launcher-err.txt");
        if (how.stdinClosed) close(STDIN_FILENO);
        if (!how.stdinFrom.empty()) {
            const int in = open(how.stdinFrom.c_str(), O_RDONLY);
            if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(126);
            if (in != STDIN_FILENO) close(in);
        }
        if (how.xdgStateHome != nullptr) {
            setenv("XDG_STATE_HOME", xdg.c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
        if (how.home != nullptr) {
            setenv("HOME", home.c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        setenv("SDL_VIDEODRIVER", how.videoDriver, 1);
        if (how.searchPath != nullptr) setenv("PATH", how.searchPath, 1);
        // A sanitizer report must not pass for the viewer's normal end, 1.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const char* given = std::getenv(name);
            // A given "detect_leaks=0" becomes "detect_leaks=0:exitcode=86"; an empty or unset
            // value gives just "exitcode=86".
            setenv(name, (given != nullptr && given[0] != '\0' ? std::string(given) + ":" : "").append("exitcode=86").c_str(), 1);
        }
        if (!how.fault.empty()) {
            setenv("LD_PRELOAD", VINDRASOLEK_FAULT_SHIM, 1);
            setenv("VINDRASOLEK_FAULT", how.fault.c_str(), 1);
            // The shim comes before the sanitizer's runtime in the sanitizer build.
            const char* given = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(given != nullptr ? given : "") + ":verify_asan_link_order=0").c_str(), 1);
        }
        // Applied after the settings above, so an entry here overrides them, HOME and PATH
        // included.
        for (const auto& [name, value] : how.environment) {
            if (value != nullptr) {
                setenv(name.c_str(), value, 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        if (how.umask >= 0) ::umask(static_cast<mode_t>(how.umask));
        if (!how.workingDirectory.empty()) {
            // Made absolute before the steps below change the current directory.
            const std::string removed = inDirectory(how.workingDirectory.c_str());
            // A step at a time: the whole path may be longer than chdir takes.
            std::stringstream steps(how.workingDirectory);
            for (std::string step; std::getline(steps, step, '/');) {
                if (chdir(step.c_str()) != 0) _exit(126);
            }
            if (how.removeWorkingDirectory && rmdir(removed.c_str()) != 0) _exit(126);
        }
        execv(launcherProgram.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the test program's exit handlers and the
        // stdio buffers copied by the fork; 126 marks a failed set-up step, 127 a launcher that
        // could not be run.
        _exit(127);
    }
    if (child < 0) return LaunchEnd {};

    LaunchEnd end;
    int status = 0;
    bool ended = false;
    // The start gets 60 seconds; the wait for the end, below, runs up to 120 seconds from here.
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    if (how.endsWithSignal) {
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(child, &status, WNOHANG) == child) {
                ended = true;
                break;
            }
            bool started = false;
            for (const std::string& name : runDirectories(watched)) {
                if (std::find(before.begin(), before.end(), name) != before.end()) continue;
                started = startedUp(readFile(watched + "/" + name + "/log.txt"));
            }
            if (started) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            // Also reached when the deadline passed without a finished start; the lookup and the
            // signal are tried all the same.
            end.viewer = childOf(child);
            EXPECT_GT(end.viewer, 0) << "no viewer process under the launcher";
            if (how.whenStarted) {
                how.whenStarted(child, end.viewer);
            } else {
                const pid_t target = toViewer ? end.viewer : child;
                // childOf gives -1 when it finds no child, and kill(-1, signal) would signal every
                // process the test has permission to signal.
                if (target > 0) kill(target, signal);
            }
        }
    }
    if (!ended) {
        while (waitpid(child, &status, WNOHANG) != child) {
            if (std::chrono::steady_clock::now() > deadline + startLimit) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                ADD_FAILURE() << "the launcher did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // As in a shell, an exit with 1 stays 1 and an end by SIGTERM (15) gives 143; the signal field
    // tells that from a plain exit with 143.
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    end.out = readFile("launcher-out.txt");
    end.err = readFile("launcher-err.txt");
    return end;
}

std::string onlyRunDirectory(const std::string& stateDir)
{
    const std::vector<std::string> names = runDirectories(stateDir);
    if (names.size() != 1) {
        ADD_FAILURE() << names.size() << " run directories in " << stateDir;
        return "";
    }
    return stateDir + "/" + names[0];
}

LaunchEnd launchWithoutViewer(Launch how)
{
    // This changes a copy, not the caller's Launch. With false, launch does not watch for a start,
    // never calls whenStarted and leaves viewer at -1.
    how.endsWithSignal = false;
    const LaunchEnd end = launch(how);
    EXPECT_FALSE(fs::exists("state")) << "the launch made its state directory";
    return end;
}

bool processGone(pid_t pid)
{
    // Signal 0 only probes. A process that has ended but is not yet reaped still counts as
    // present, and a refusal with EPERM also means that it exists.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (!condition()) {
        // The condition is tested at least once, and a call under way is not cut short by the
        // deadline.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

