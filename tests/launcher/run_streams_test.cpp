// run_streams_test - the built launcher on tables that are no regular files (pipes, named pipes, terminals)
// and on devices, signals at every stage, a stderr nobody reads, and the records counted for the selection

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "launcher.h"
#include "launcher_run.h"

namespace fs = std::filesystem;

namespace {

// How long a launcher may take to end after a signal before the test gives up on it: a guard, not a
// measurement (the launcher ends within a second).
constexpr auto signalLimit = std::chrono::seconds(20);

// True when the process holds a descriptor open on the path.
bool holdsOpen(pid_t pid, const std::string& path)
{
    std::error_code ec;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (fs::directory_iterator it(fds, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        if (fs::read_symlink(it->path(), linkError).string() == path) return true;
    }
    return false;
}

// The launcher started on the arguments with stderr in err.txt and its state under ./state.
pid_t startLauncher(const std::vector<std::string>& arguments)
{
    const std::string state = inDirectory("state");
    const pid_t launcher = fork();
    if (launcher == 0) {
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::vector<char*> argv{const_cast<char*>(launcherProgram.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(launcherProgram.c_str(), argv.data());
        _exit(127);
    }
    return launcher;
}

// Waits for the process to end within the signal limit; its wait status, or -1 after killing it.
int endWithin(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + signalLimit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

// A pseudo-terminal: the master the test types into and the terminal's path.
struct Terminal {
    int master = -1;
    std::string path;

    Terminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        path = ptsname(master);
    }
    ~Terminal()
    {
        if (master >= 0) close(master);
    }
};

// A writer of the named pipe that waits for its reader, writes the bytes and ends; its process.
pid_t waitingWriter(const std::string& fifo, const std::string& bytes, bool holdOpen)
{
    const pid_t writer = fork();
    if (writer == 0) {
        signal(SIGPIPE, SIG_DFL);
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd < 0) _exit(3);
        const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (holdOpen) pause();
        _exit(written ? 0 : 4);
    }
    return writer;
}

}  // namespace

TEST_F(LauncherRun, APipeOrTerminalIsReadIntoTheRunDirectoryOnceAndTheViewerGetsTheCopy)
{
    const std::string table = "a,b\n1,2\n3,x\n";
    const std::string note = "vindrasolek: column \"b\" is categorical because of \"x\" (1 value); the others are "
                             "numbers\n";
    struct Case {
        const char* label;
        const char* kind;  // "fifo", "stdin" or "terminal"
        std::string told;
    };
    const Case cases[] = {
        {"a named pipe whose writer waits already", "fifo", "vindrasolek: read from a pipe: 12 bytes\n" + note},
        {"stdin, a pipe", "stdin", "vindrasolek: read from a pipe: 12 bytes\n" + note},
        {"a terminal, ended by Control-D", "terminal", "vindrasolek: read from a terminal: 12 bytes\n" + note},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        Launch how;
        how.arguments = {"--selection", "found.csv"};
        pid_t writer = -1;
        int pipeEnds[2] = {-1, -1};
        Terminal terminal;
        const std::string kind = c.kind;
        if (kind == "fifo") {
            ASSERT_EQ(mkfifo("p.csv", 0600), 0);
            writer = waitingWriter(inDirectory("p.csv"), table, false);
            // The writer is waiting in its open when the launcher starts.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            how.arguments.push_back("p.csv");
        } else if (kind == "stdin") {
            ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
            ASSERT_EQ(write(pipeEnds[1], table.data(), table.size()), static_cast<ssize_t>(table.size()));
            close(pipeEnds[1]);
            how.stdinFrom = "/proc/self/fd/" + std::to_string(pipeEnds[0]);
            how.arguments.push_back("/dev/stdin");
        } else {
            ASSERT_FALSE(terminal.path.empty()) << "no pseudo-terminal";
            how.arguments.push_back(terminal.path);
        }
        std::thread typist;
        if (kind == "terminal") {
            typist = std::thread([&] {
                for (int waited = 0; waited < 3000; ++waited) {
                    // The test types once the launcher holds the terminal open for its copy.
                    const pid_t launcher = childOf(getpid());
                    if (launcher > 0 && holdsOpen(launcher, terminal.path)) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                const std::string typed = table + "\x04";
                EXPECT_EQ(write(terminal.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
            });
        }
        const LaunchEnd end = launch(how);
        if (typist.joinable()) typist.join();
        if (pipeEnds[0] >= 0) close(pipeEnds[0]);
        EXPECT_EQ(end.exitCode, 0) << end.err;
        EXPECT_EQ(end.err, c.told + "vindrasolek: 2 of 2 records pass the ranges; written to found.csv\n");
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        EXPECT_EQ(readFile(run + "/config.txt"), "1000 400\n" + run + "/table.csv\n");
        EXPECT_EQ(readFile(run + "/table.csv"), table);
        EXPECT_NE(readFile(run + "/log.txt").find(dataFileLines(run + "/table.csv", true)), std::string::npos);
        EXPECT_EQ(readFile("found.csv"), "a,b\n1,2\n3,x\n");
        if (writer > 0) {
            int status = 0;
            ASSERT_EQ(waitpid(writer, &status, 0), writer);
            // Opened and closed at once, the pipe would have ended its writer with SIGPIPE.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
        }
    }
}

TEST_F(LauncherRun, ASignalEndsTheLauncherWhileItsTableSendsNothing)
{
    struct Case {
        const char* label;
        bool terminal;
        int signal;
    };
    const Case cases[] = {
        {"a named pipe, SIGTERM", false, SIGTERM},
        {"a named pipe, SIGINT", false, SIGINT},
        {"a terminal, SIGTERM", true, SIGTERM},
        {"a terminal, SIGHUP", true, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        Terminal terminal;
        std::string path = inDirectory("p.csv");
        pid_t writer = -1;
        if (c.terminal) {
            ASSERT_FALSE(terminal.path.empty()) << "no pseudo-terminal";
            path = terminal.path;
        } else {
            ASSERT_EQ(mkfifo("p.csv", 0600), 0);
            // It writes part of a line and holds the pipe open.
            writer = waitingWriter(path, "a,b\n1,", true);
        }
        const pid_t launcher = startLauncher({path});
        ASSERT_GT(launcher, 0);
        EXPECT_TRUE(eventually([&] { return holdsOpen(launcher, path); })) << "the launcher never read the table";
        kill(launcher, c.signal);
        const int status = endWithin(launcher);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "launcher status " << status;
        // No viewer was started, and the part of a copy is gone with its launcher.
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        EXPECT_FALSE(fs::exists(run + "/log.txt"));
        EXPECT_FALSE(fs::exists(run + "/table.csv"));
        if (writer > 0) {
            kill(writer, SIGKILL);
            waitpid(writer, nullptr, 0);
        }
    }
}

TEST_F(LauncherRun, RefusesDevicesButTerminals)
{
    std::vector<std::string> devices = {"/dev/zero", "/dev/ptmx"};
    // Any block device the machine has; a container may have none.
    std::error_code ec;
    for (fs::directory_iterator it("/dev", ec), end; !ec && it != end; it.increment(ec)) {
        struct stat status {};
        if (stat(it->path().c_str(), &status) == 0 && S_ISBLK(status.st_mode)) {
            devices.push_back(it->path().string());
            break;
        }
    }
    if (devices.size() == 2) std::printf("no block device in /dev: only character devices are tried\n");
    for (const std::string& device : devices) {
        SCOPED_TRACE(device);
        Launch how;
        how.arguments = {device};
        const LaunchEnd end = launchWithoutViewer(how);
        EXPECT_EQ(end.exitCode, 2);
        EXPECT_EQ(end.err, "vindrasolek: '" + device + "' is a device, not a table\n");
    }
}

TEST_F(LauncherRun, AViewerThatDoesNotEndAfterASignalIsKilledAfterAGrace)
{
    writeFile("data.csv", smallTable);
    Launch how;
    how.arguments = {"--quiet", "data.csv"};
    how.whenStarted = [&](pid_t launcher, pid_t viewer) {
        // Stopped, the viewer cannot act on the quit, as when SDL has only queued it during a long load.
        kill(viewer, SIGSTOP);
        kill(launcher, SIGTERM);
    };
    const LaunchEnd end = launch(how);
    EXPECT_EQ(end.signal, SIGTERM) << end.err;
    EXPECT_TRUE(processGone(end.viewer));
    const std::string told = "vindrasolek: the viewer did not end within " + std::to_string(viewerGraceSeconds) +
                             " s of the signal passed on to it, so it was killed\n";
    EXPECT_EQ(end.err.substr(0, told.size()), told) << end.err;
}

TEST_F(LauncherRun, AStderrNobodyReadsNeverHoldsTheLauncherOrTheViewer)
{
    // A table the check has a note on, so the launcher has a line to write before the start.
    writeFile("noted.csv", "v\n1\nNA\n");
    struct Case {
        const char* label;
        // The viewer's own line, naming the finding it could not write, comes through the launcher.
        std::string fault;
        bool quiet;
        int exitCode;
    };
    const Case cases[] = {
        {"the launcher's note before the start", "", false, 0},
        {"the viewer's own line, quiet", "viewer-writes", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all("state");
        fs::remove("found.csv");
        int stuffed[2];
        ASSERT_EQ(pipe(stuffed), 0);
        // Filled through the test's own open file, which alone is made non-blocking; the launcher's stderr
        // is opened anew on the same pipe and stays blocking.
        ASSERT_EQ(fcntl(stuffed[1], F_SETFL, O_NONBLOCK), 0);
        const std::string filler(4096, 'f');
        std::size_t held = 0;
        for (ssize_t wrote; (wrote = write(stuffed[1], filler.data(), filler.size())) > 0;) {
            held += static_cast<std::size_t>(wrote);
        }
        ASSERT_EQ(errno, EAGAIN);
        Launch how;
        how.arguments = {"--selection", "found.csv", "noted.csv"};
        how.stderrTo = "/proc/self/fd/" + std::to_string(stuffed[1]);
        how.fault = c.fault;
        if (c.quiet) how.arguments.insert(how.arguments.begin(), "--quiet");
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, c.exitCode);
        EXPECT_TRUE(startedUp(readFile(onlyRunDirectory(inDirectory("state") + "/vindrasolek") + "/log.txt")));
        EXPECT_EQ(fs::exists("found.csv"), c.exitCode == 0) << "the findings were put in place after a failure";
        // Nothing was written, not even a part of a line: the pipe holds the filler alone.
        ASSERT_EQ(fcntl(stuffed[0], F_SETFL, O_NONBLOCK), 0);
        std::string drained;
        char chunk[4096];
        for (ssize_t got; (got = read(stuffed[0], chunk, sizeof chunk)) > 0;) {
            drained.append(chunk, static_cast<std::size_t>(got));
        }
        EXPECT_EQ(drained.size(), held);
        EXPECT_EQ(drained.find_first_not_of('f'), std::string::npos);
        close(stuffed[0]);
        close(stuffed[1]);
    }
}

TEST_F(LauncherRun, TheSelectionsCountIsOfTheTableTheCheckRead)
{
    writeFile("data.csv", smallTable);
    Launch how;
    how.arguments = {"--selection", "found.csv", "data.csv"};
    how.whenStarted = [&](pid_t, pid_t viewer) {
        // The table is replaced by another of five records while the viewer runs.
        writeFile("other.csv", "a,b\n1,2\n3,4\n5,6\n7,8\n9,10\n");
        fs::rename("other.csv", "data.csv");
        kill(viewer, SIGTERM);
    };
    const LaunchEnd end = launch(how);
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(end.err, "vindrasolek: 2 of 2 records pass the ranges; written to found.csv\n");
}
