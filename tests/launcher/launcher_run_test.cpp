// launcher_run_test - the built launcher with the real viewer on the dummy driver: options, refusals,
// exit codes, run directories, XDG rules and odd paths

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <climits>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "fixture.h"
#include "launcher.h"

namespace fs = std::filesystem;

namespace {

const std::string launcherProgram = VINDRASOLEK_LAUNCHER;
const std::string stagedSample = VINDRASOLEK_STAGED_SAMPLE;

// How long a start may take before the test gives up on it; a guard, not a measurement.
constexpr auto startLimit = std::chrono::seconds(60);

const std::string table = "a,b\n1,2\n3,4\n";

// A launch: arguments, and the environment's XDG_STATE_HOME and HOME (null: unset).
struct Launch {
    std::vector<std::string> arguments;
    const char* xdgStateHome = "state";
    const char* home = "home";
    const char* videoDriver = "dummy";
    // PATH for the launcher; null: the test's own.
    const char* searchPath = nullptr;
    // Whether the viewer is expected to start its window, so that the test ends it with SIGTERM.
    bool endsWithSignal = true;
    // The launcher's working directory, relative to the test's; empty: the test's own.
    std::string workingDirectory;
    // Whether that directory is removed once the launcher is in it, before it runs.
    bool removeWorkingDirectory = false;
    // What the launcher's stdin, stdout and stderr are: "file" (the out and err files), "closed", or a path.
    std::string stdoutTo = "file";
    std::string stderrTo = "file";
    bool stdinClosed = false;
    // The faults the shim injects (VINDRASOLEK_FAULT), empty: no shim.
    std::string fault;
    // Variables set (name, value) or, with a null value, unset for the launcher.
    std::vector<std::pair<std::string, const char*>> environment;
    // The umask the launcher starts with; -1: the test's own.
    int umask = -1;
    // Called once the viewer has started, in place of the signal that ends the run.
    std::function<void(pid_t launcher, pid_t viewer)> whenStarted;
};

struct LaunchEnd {
    int exitCode = -1;
    // The launcher was ended by this signal (0: it exited).
    int signal = 0;
    pid_t viewer = -1;
    std::string out;
    std::string err;
};

// The absolute path of a name in the working directory.
std::string inDirectory(const char* value)
{
    return (fs::current_path() / value).string();
}

// The run directories under a state directory, oldest first.
std::vector<std::string> runDirectories(const std::string& stateDir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(stateDir, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool startedUp(const std::string& log)
{
    // Start-up ends with the three font lines.
    const std::string fontLine = fontOpenedLine();
    std::size_t count = 0;
    for (std::size_t at = log.find(fontLine); at != std::string::npos; at = log.find(fontLine, at + 1)) ++count;
    return count == 3;
}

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
    return got < 0 ? std::string() : bytes;
}

// The parent of a process, -1 when it cannot be read.
pid_t parentOf(pid_t pid)
{
    const std::string stat = readProcessFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    char state = 0;
    int ppid = -1;
    if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return -1;
    return static_cast<pid_t>(ppid);
}

// The viewer started by the launcher: the child process of pid.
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

// Opens what a standard descriptor of the launcher is to be on fd: the file, /dev/null-like paths, or closed.
void redirect(int fd, const std::string& to, const char* file)
{
    if (to == "closed") {
        close(fd);
        return;
    }
    const int opened = open(to == "file" ? file : to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(opened, fd);
    if (opened != fd) close(opened);
}

// Runs the launcher from the working directory, with stdout and stderr in files; once the viewer has
// started, signal goes to the viewer (its normal end), or with toViewer false to the launcher.
LaunchEnd launch(const Launch& how, int signal = SIGTERM, bool toViewer = true, const std::string& stateDir = "")
{
    const std::string watched = stateDir.empty() ? inDirectory("state") + "/vindrasolek" : stateDir;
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
        redirect(STDOUT_FILENO, how.stdoutTo, "launcher-out.txt");
        redirect(STDERR_FILENO, how.stderrTo, "launcher-err.txt");
        if (how.stdinClosed) close(STDIN_FILENO);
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
            setenv(name, (given != nullptr && given[0] != '\0' ? std::string(given) + ":" : "").append("exitcode=86").c_str(), 1);
        }
        if (!how.fault.empty()) {
            setenv("LD_PRELOAD", VINDRASOLEK_FAULT_SHIM, 1);
            setenv("VINDRASOLEK_FAULT", how.fault.c_str(), 1);
            // The shim comes before the sanitizer's runtime in the sanitizer build.
            const char* given = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(given != nullptr ? given : "") + ":verify_asan_link_order=0").c_str(), 1);
        }
        for (const auto& [name, value] : how.environment) {
            if (value != nullptr) {
                setenv(name.c_str(), value, 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        if (how.umask >= 0) ::umask(static_cast<mode_t>(how.umask));
        if (!how.workingDirectory.empty()) {
            const std::string removed = inDirectory(how.workingDirectory.c_str());
            // A step at a time: the whole path may be longer than chdir takes.
            std::stringstream steps(how.workingDirectory);
            for (std::string step; std::getline(steps, step, '/');) {
                if (chdir(step.c_str()) != 0) _exit(126);
            }
            if (how.removeWorkingDirectory && rmdir(removed.c_str()) != 0) _exit(126);
        }
        execv(launcherProgram.c_str(), argv.data());
        _exit(127);
    }
    if (child < 0) return LaunchEnd {};

    LaunchEnd end;
    int status = 0;
    bool ended = false;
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
            end.viewer = childOf(child);
            EXPECT_GT(end.viewer, 0) << "no viewer process under the launcher";
            if (how.whenStarted) {
                how.whenStarted(child, end.viewer);
            } else {
                const pid_t target = toViewer ? end.viewer : child;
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
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    end.out = readFile("launcher-out.txt");
    end.err = readFile("launcher-err.txt");
    return end;
}

// The one run directory a launch left under stateDir, or empty.
std::string onlyRunDirectory(const std::string& stateDir)
{
    const std::vector<std::string> names = runDirectories(stateDir);
    if (names.size() != 1) {
        ADD_FAILURE() << names.size() << " run directories in " << stateDir;
        return "";
    }
    return stateDir + "/" + names[0];
}

// A launch that ends by itself before any viewer starts; it must leave no state directory.
LaunchEnd launchWithoutViewer(Launch how)
{
    how.endsWithSignal = false;
    const LaunchEnd end = launch(how);
    EXPECT_FALSE(fs::exists("state")) << "the launch made its state directory";
    return end;
}

std::string malformedSize(const std::string& size)
{
    return "malformed size '" + size + "': give WIDTHxHEIGHT, the width from 1 to 16383 and the height from 1 to "
           "65535, as 1000x400";
}

std::string lineCount(const std::string& text)
{
    return std::to_string(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

using LauncherRun = InWorkingDirectory;

TEST_F(LauncherRun, OpensTheFileItIsGivenFromAnyNameAndFolder)
{
    struct Case {
        const char* label;
        std::string file;                    // made in the working directory
        std::vector<std::string> arguments;  // the name is put in place of "@"
        std::string configLine1;
    };
    const Case cases[] = {
        {"plain name", "data.csv", {"@"}, "1000 400"},
        {"blanks and quotes", "my 'odd' \"table\" .csv", {"@"}, "1000 400"},
        {"non-ASCII bytes", "tabuľka \xC3\xA9\xFF.csv", {"@"}, "1000 400"},
        {"leading dash after --", "-x.csv", {"--", "@"}, "1000 400"},
        {"a lone dash is a name", "-", {"@"}, "1000 400"},
        {"size before the file", "data.csv", {"--size", "640x480", "@"}, "640 480"},
        {"size with =, after the file", "data.csv", {"@", "--size=320x200"}, "320 200"},
        {"in a folder, relative", "sub dir/inner.csv", {"@"}, "1000 400"},
        {"absolute name", "abs.csv", {"/"}, "1000 400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        fs::create_directories(fs::path(c.file).parent_path().empty() ? "." : fs::path(c.file).parent_path());
        writeFile(c.file, table);
        const std::string absolute = (fs::current_path() / c.file).string();
        Launch how;
        for (const std::string& a : c.arguments) {
            how.arguments.push_back(a == "@" ? c.file : a == "/" ? absolute : a);
        }
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, 0) << end.err;
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        EXPECT_EQ(readFile(run + "/config.txt"), c.configLine1 + "\n" + absolute + "\n");
        const std::string log = readFile(run + "/log.txt");
        EXPECT_NE(log.find(dataFileLines(absolute, true)), std::string::npos) << log;
        EXPECT_TRUE(fs::is_symlink(run + "/tahoma.ttf"));
        EXPECT_TRUE(startedUp(log)) << "the font was not found through the link";
        EXPECT_EQ(readFile(c.file), table) << "the table was changed";
    }
}

TEST_F(LauncherRun, WithoutAFileOpensTheSampleNextToIt)
{
    const LaunchEnd end = launch(Launch{});
    EXPECT_EQ(end.exitCode, 0) << end.err;
    const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
    EXPECT_EQ(readFile(run + "/config.txt"), "1000 400\n" + fs::path(stagedSample).lexically_normal().string() + "\n");
    // The sample's column of words is plainly meant to be categorical: nothing to note.
    EXPECT_EQ(end.err, "");
}

TEST_F(LauncherRun, RefusesBeforeAnythingStarts)
{
    writeFile("data.csv", table);
    writeFile("line\nbreak.csv", table);
    writeFile("carriage\rreturn.csv", table);
    writeFile("-x.csv", table);
    fs::create_directory("folder");
    fs::create_symlink("data.csv", "link.csv");
    const std::string sample = std::string(VINDRASOLEK_SOURCE_DIR) + "/examples/iris.csv";
    // A socket cannot be opened for reading, by root neither.
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "socket.csv");
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"missing.csv"}, "cannot open 'missing.csv': No such file or directory"},
        {{"folder"}, "'folder' is a directory, not a table"},
        {{"socket.csv"}, "cannot read 'socket.csv': No such device or address"},
        {{"line\nbreak.csv"}, "the file name holds a line break, which config.txt cannot carry"},
        {{"carriage\rreturn.csv"}, "the file name holds a line break, which config.txt cannot carry"},
        {{""}, "the file name is empty"},
        {{"-x.csv"}, "unknown option '-x.csv' (see --help)"},
        {{"--frobnicate", "data.csv"}, "unknown option '--frobnicate' (see --help)"},
        {{"data.csv", "--quiet=yes"}, "unknown option '--quiet=yes' (see --help)"},
        {{"data.csv", "data.csv"}, "only one TABLE may be given, not also 'data.csv'"},
        {{"data.csv", "--size"}, "--size needs WIDTHxHEIGHT, as 1000x400"},
        {{"--size", "800X600", "data.csv"}, malformedSize("800X600")},
        {{"--size", "800x", "data.csv"}, malformedSize("800x")},
        {{"--size", "x600", "data.csv"}, malformedSize("x600")},
        {{"--size", "800x600x2", "data.csv"}, malformedSize("800x600x2")},
        {{"--size", "0x400", "data.csv"}, malformedSize("0x400")},
        {{"--size", "16384x400", "data.csv"}, malformedSize("16384x400")},
        {{"--size", "400x65536", "data.csv"}, malformedSize("400x65536")},
        {{"--size", "-800x600", "data.csv"}, malformedSize("-800x600")},
        {{"--size", "800 x600", "data.csv"}, malformedSize("800 x600")},
        {{"--size=", "data.csv"}, malformedSize("")},
        // The findings' files, refused with the table, before anything is made.
        {{"data.csv", "--selection"}, "--selection needs FILE, as found.csv"},
        {{"--picture", "--quiet", "data.csv"}, "--picture needs FILE, as plot.png"},
        {{"--selection=", "data.csv"}, "--selection needs FILE, as found.csv"},
        {{"--picture", "", "data.csv"}, "--picture needs FILE, as plot.png"},
        {{"--selectionx", "s.csv", "data.csv"}, "unknown option '--selectionx' (see --help)"},
        {{"--selection", "nowhere/s.csv", "data.csv"},
         "cannot write 'nowhere/s.csv': its folder 'nowhere': No such file or directory"},
        {{"--picture", "folder", "data.csv"}, "'folder' is a directory"},
        {{"--picture", "/dev/null", "data.csv"}, "'/dev/null' is a device or other special file, not a regular file"},
        {{"--selection", "data.csv", "data.csv"}, "'data.csv' is the table itself"},
        {{"--picture=link.csv", "data.csv"}, "'link.csv' is the table itself"},
        // The sample as the launcher opens it without TABLE, named from its source.
        {{"--selection", sample}, "'" + sample + "' is the table itself"},
        {{"--selection", "x.csv", "--picture", "./x.csv", "data.csv"},
         "--selection and --picture name the same file, './x.csv'"},
        {{"--selection", "a\x1B]0;t\x07/s.csv", "data.csv"},
         "cannot write 'a\\x1B]0;t\\x07/s.csv': its folder 'a\\x1B]0;t\\x07': No such file or directory"},
        // The table is refused first, as before.
        {{"--selection", "folder", "missing.csv"}, "cannot open 'missing.csv': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Launch how;
        how.arguments = c.arguments;
        const LaunchEnd end = launchWithoutViewer(how);
        EXPECT_EQ(end.exitCode, 2);
        EXPECT_EQ(end.err, "vindrasolek: " + c.message + "\n");
        EXPECT_EQ(end.out, "");
    }
    EXPECT_EQ(readFile("data.csv"), table);
    EXPECT_FALSE(fs::exists("x.csv"));
    close(sock);
}

TEST_F(LauncherRun, HelpAndVersionPrintAndEndWithZero)
{
    const std::string usage =
        "Usage: vindrasolek [--size WIDTHxHEIGHT] [--quiet] [--selection FILE] [--picture FILE] [--from-desktop] [--] "
        "[TABLE]";
    struct Case {
        std::vector<std::string> arguments;
        std::string firstLine;
    };
    const Case cases[] = {
        {{"--help"}, usage},
        {{"missing.csv", "--help"}, usage},
        {{"--version"}, std::string("vindrasolek ") + VINDRASOLEK_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        Launch how;
        how.arguments = c.arguments;
        const LaunchEnd end = launchWithoutViewer(how);
        EXPECT_EQ(end.exitCode, 0);
        EXPECT_EQ(end.out.substr(0, end.out.find('\n')), c.firstLine);
        EXPECT_EQ(end.err, "");
    }
}

TEST_F(LauncherRun, RunDirectoriesFollowTheXdgRules)
{
    struct Case {
        const char* label;
        const char* xdgStateHome;  // "state": the absolute path of ./state
        const char* home;          // relative to the working directory; null: unset
        std::string expectedParent;  // relative to the working directory
    };
    const Case cases[] = {
        {"absolute XDG_STATE_HOME", "state", "home", "state/vindrasolek"},
        {"unset", nullptr, "home", "home/.local/state/vindrasolek"},
        {"empty", "", "home", "home/.local/state/vindrasolek"},
        {"relative path is ignored", "rel/state", "home", "home/.local/state/vindrasolek"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        writeFile("data.csv", table);
        Launch how;
        how.arguments = {"data.csv"};
        how.xdgStateHome = c.xdgStateHome;
        how.home = c.home;
        const std::string parent = inDirectory(c.expectedParent.c_str());
        const LaunchEnd end = launch(how, SIGTERM, true, parent);
        EXPECT_EQ(end.exitCode, 0) << end.err;
        const std::string run = onlyRunDirectory(parent);
        EXPECT_EQ(readFile(run + "/config.txt"), "1000 400\n" + inDirectory("data.csv") + "\n");
        EXPECT_EQ(fs::status(parent).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_FALSE(fs::exists("rel")) << "a relative XDG_STATE_HOME was used";
    }
}

namespace {

// Makes count directories in folder named as run directories of that day (date as YYYYMMDD), a second
// apart and oldest first; returns their names.
std::vector<std::string> makeRunDirectories(const std::string& folder, const char* date, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "%s-0000%02d-000000-abcdef", date, i);
        names.push_back(name);
        fs::create_directory(folder + "/" + name);
    }
    return names;
}

}  // namespace

TEST_F(LauncherRun, KeepsOnlyTheNewestRunDirectoriesAndNeverOneInUse)
{
    writeFile("data.csv", table);
    const std::string stateDir = inDirectory("state") + "/vindrasolek";
    fs::create_directories(stateDir);
    // 25 older runs, and things in the folder that are not run directories.
    const std::vector<std::string> older = makeRunDirectories(stateDir, "20200101", 25);
    for (const std::string& name : older) writeFile(stateDir + "/" + name + "/log.txt", "old");
    fs::create_directory(stateDir + "/notes");
    fs::create_directory_symlink(fs::current_path(), stateDir + "/20190101-000000-000000-linked");
    // The oldest run is still in use: its launcher holds the lock.
    const int inUse = open((stateDir + "/" + older[0]).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(inUse, LOCK_EX), 0);

    Launch how;
    how.arguments = {"data.csv"};
    const LaunchEnd end = launch(how);
    EXPECT_EQ(end.exitCode, 0) << end.err;
    close(inUse);

    std::vector<std::string> expected = {"20190101-000000-000000-linked", older[0]};
    expected.insert(expected.end(), older.end() - 19, older.end());
    const std::vector<std::string> left = runDirectories(stateDir);
    ASSERT_EQ(left.size(), expected.size() + 2) << "the new run, the notes folder and " << expected.size();
    for (const std::string& name : expected) {
        EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name << " was removed";
    }
    EXPECT_NE(std::find(left.begin(), left.end(), "notes"), left.end());
    EXPECT_EQ(readFile("data.csv"), table) << "pruning followed the link";
    // The new run directory is the newest name.
    EXPECT_TRUE(fs::exists(stateDir + "/" + left[left.size() - 2] + "/config.txt"));
}

TEST_F(LauncherRun, TwoLaunchesAtOnceNeverShareADirectory)
{
    writeFile("data.csv", table);
    Launch how;
    how.arguments = {"--quiet", "data.csv"};
    const std::string stateDir = inDirectory("state") + "/vindrasolek";
    // The second launch runs while the first one's viewer is still open.
    const pid_t first = fork();
    if (first == 0) {
        setenv("XDG_STATE_HOME", inDirectory("state").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        execl(launcherProgram.c_str(), launcherProgram.c_str(), "--quiet", "data.csv", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(first, 0);
    // Wait for the first viewer to have started, then launch the second one beside it.
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> names = runDirectories(stateDir);
        if (names.size() == 1 && startedUp(readFile(stateDir + "/" + names[0] + "/log.txt"))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const LaunchEnd end = launch(how);
    kill(childOf(first), SIGTERM);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<std::string> names = runDirectories(stateDir);
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readFile(stateDir + "/" + name + "/config.txt"), "1000 400\n" + inDirectory("data.csv") + "\n");
        EXPECT_TRUE(startedUp(readFile(stateDir + "/" + name + "/log.txt")));
    }
}

TEST_F(LauncherRun, ReportsAViewerThatCouldNotStartOrDied)
{
    writeFile("data.csv", table);
    struct Case {
        const char* label;
        const char* videoDriver;
        bool killViewer;
        std::string message;      // the launcher's own line
        std::string logLine;      // a line of the log, shown in UTF-8
    };
    const Case cases[] = {
        {"no video driver", "no-such-driver", false, "vindrasolek: the viewer could not start\n",
         "!SDL_Init: Nastala chyba pri inicializácii SDL: "},
        {"killed", "dummy", true, "vindrasolek: the viewer was ended by signal 9 (Killed)\n",
         "TTF_OpenFont: TTF font tahoma.ttf bol úspešne načítaný\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        writeFile("data.csv", table);
        Launch how;
        how.arguments = {"--quiet", "data.csv"};
        how.videoDriver = c.videoDriver;
        how.endsWithSignal = c.killViewer;
        const LaunchEnd end = launch(how, SIGKILL, true);
        EXPECT_EQ(end.exitCode, 1);
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        const std::string header = c.message + "vindrasolek: its log, " + run + "/log.txt:\n";
        EXPECT_EQ(end.err.substr(0, header.size()), header);
        EXPECT_NE(end.err.find(c.logLine), std::string::npos) << end.err;
        // The whole log follows, every line of it, in UTF-8: no Windows-1250 byte is left.
        const std::string log = readFile(run + "/log.txt");
        EXPECT_EQ(lineCount(end.err.substr(header.size())), lineCount(log));
        EXPECT_EQ(end.err.find('\xE1'), std::string::npos);
    }
}

TEST_F(LauncherRun, LinksTheFontFontconfigNamesOrElseDebiansDejaVuSans)
{
    writeFile("data.csv", table);
    // A font file under a name of its own, which only an fc-match of this folder can name.
    fs::copy_file(VINDRASOLEK_TEST_FONT, "own font.ttf");
    fs::create_directories("fontconfig");
    writeFile("fontconfig/fc-match", "#!/bin/sh\nprintf 'DejaVu Sans\\n%s' '" + inDirectory("own font.ttf") + "'\n");
    fs::permissions("fontconfig/fc-match", fs::perms::owner_all);
    // fc-match never fails: asked for a family it lacks, it names another.
    fs::create_directories("other family");
    writeFile("other family/fc-match", "#!/bin/sh\nprintf 'Lato\\n%s' '" + inDirectory("own font.ttf") + "'\n");
    fs::permissions("other family/fc-match", fs::perms::owner_all);
    fs::create_directories("empty");
    struct Case {
        const char* label;
        std::string searchPath;
        std::string font;
    };
    const Case cases[] = {
        {"fc-match answers", inDirectory("fontconfig"), inDirectory("own font.ttf")},
        {"fc-match substitutes another family", inDirectory("other family"),
         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"no fc-match", inDirectory("empty"), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all("state");
        Launch how;
        how.arguments = {"--quiet", "data.csv"};
        how.searchPath = c.searchPath.c_str();
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, 0) << end.err;
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        EXPECT_EQ(fs::read_symlink(run + "/tahoma.ttf").string(), c.font);
        EXPECT_TRUE(startedUp(readFile(run + "/log.txt")));
    }
}

namespace {

// Every name under the working directory with its kind, mode and bytes (or link target), but the
// launcher's out and err files and what lies under the folders skipped.
std::map<std::string, std::string> snapshot(const std::vector<std::string>& skipped = {"state"})
{
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(".", fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().lexically_normal().string();
        if (name == "launcher-out.txt" || name == "launcher-err.txt") continue;
        if (std::find(skipped.begin(), skipped.end(), name) != skipped.end()) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat status {};
        lstat(name.c_str(), &status);
        std::string value = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) + " ";
        if (S_ISLNK(status.st_mode)) {
            value += fs::read_symlink(name, ec).string();
            it.disable_recursion_pending();
        } else if (S_ISREG(status.st_mode)) {
            value += readFile(name);
        }
        entries[name] = value;
    }
    return entries;
}

// An id no account uses, for a second user.
constexpr uid_t otherUser = 54321;

// Runs work in a forked child as the other user; false when that cannot be done (not root).
bool asOtherUser(const std::function<bool()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setresgid(otherUser, otherUser, otherUser) != 0 || setresuid(otherUser, otherUser, otherUser) != 0) _exit(2);
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool processGone(pid_t pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Waits for the condition, up to the start limit.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

TEST_F(LauncherRun, RefusesAStateFolderAnotherUserCouldChange)
{
    writeFile("data.csv", table);
    // A folder of the user's own holding run directories, which a link must never lead pruning into.
    fs::create_directories("private");
    makeRunDirectories("private", "20200101", 31);
    struct Case {
        const char* label;
        std::function<void()> prepare;  // makes ./state or ./state/vindrasolek
        std::string message;
    };
    const std::string base = inDirectory("state");
    const Case cases[] = {
        {"the state folder is a link", [] { fs::create_directory_symlink("private", "state"); },
         "the state folder '" + base + "' is a symbolic link, not a directory"},
        {"vindrasolek/ is a link",
         [] {
             fs::create_directory("state");
             fs::create_directory_symlink("../private", "state/vindrasolek");
         },
         "the state folder '" + base + "/vindrasolek' is a symbolic link, not a directory"},
        {"the state folder is writable by all",
         [] {
             fs::create_directory("state");
             fs::permissions("state", fs::perms::all);
         },
         "the state folder '" + base + "' is writable by others than its owner"},
        {"vindrasolek/ is writable by the group",
         [] {
             fs::create_directories("state/vindrasolek");
             fs::permissions("state/vindrasolek", fs::perms::owner_all | fs::perms::group_all);
         },
         "the state folder '" + base + "/vindrasolek' is writable by others than its owner"},
        {"vindrasolek/ is a file", [] { fs::create_directory("state"); writeFile("state/vindrasolek", ""); },
         "cannot open '" + base + "/vindrasolek': Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all("state");
        c.prepare();
        const std::map<std::string, std::string> before = snapshot({});
        Launch how;
        how.arguments = {"--quiet", "data.csv"};
        how.endsWithSignal = false;
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, 1);
        EXPECT_EQ(end.err, "vindrasolek: " + c.message + "\n");
        EXPECT_EQ(snapshot({}), before) << "something was made or changed";
    }
}

TEST_F(LauncherRun, RefusesAStateFolderOfAnotherUser)
{
    if (geteuid() != 0) GTEST_SKIP() << "a second user needs root to take its id; not run";
    writeFile("data.csv", table);
    // The other user must reach the shared folder.
    fs::permissions(".", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // A shared folder where anyone may make folders, as /tmp.
    fs::create_directory("shared");
    fs::permissions("shared", fs::perms::all | fs::perms::sticky_bit);
    struct Case {
        const char* label;
        std::string xdgStateHome;  // relative to the working directory
        std::function<bool()> otherUserMakes;
        std::string message;
    };
    const Case cases[] = {
        {"the state folder", "shared/state",
         [] { return mkdir("shared/state", 0700) == 0; },
         "the state folder '" + inDirectory("shared/state") + "' is owned by another user"},
        {"vindrasolek/ in a folder all may write to", "shared",
         [] { return mkdir("shared/vindrasolek", 0755) == 0; },
         "the state folder '" + inDirectory("shared") + "' is writable by others than its owner"},
        {"vindrasolek/", "own",
         [] { return true; },
         "the state folder '" + inDirectory("own/vindrasolek") + "' is owned by another user"},
    };
    fs::create_directories("own/vindrasolek");
    ASSERT_EQ(chown("own/vindrasolek", otherUser, otherUser), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(asOtherUser(c.otherUserMakes));
        const std::map<std::string, std::string> before = snapshot({});
        const std::string xdg = inDirectory(c.xdgStateHome.c_str());
        Launch how;
        how.arguments = {"--quiet", "data.csv"};
        how.xdgStateHome = xdg.c_str();
        how.endsWithSignal = false;
        const LaunchEnd end = launch(how, SIGTERM, true, xdg + "/vindrasolek");
        EXPECT_EQ(end.exitCode, 1);
        EXPECT_EQ(end.err, "vindrasolek: " + c.message + "\n");
        EXPECT_EQ(snapshot({}), before) << "something was made or changed";
    }
}

TEST_F(LauncherRun, MakesItsFoldersPrivateWhateverTheUmask)
{
    writeFile("data.csv", table);
    for (const int mask : {0277, 0077, 0}) {
        SCOPED_TRACE(mask);
        fs::remove_all("home");
        // Two runs: the second must work in what the first made.
        for (int run = 0; run < 2; ++run) {
            Launch how;
            how.arguments = {"--quiet", "data.csv"};
            how.xdgStateHome = nullptr;
            how.umask = mask;
            const LaunchEnd end = launch(how, SIGTERM, true, inDirectory("home/.local/state/vindrasolek"));
            EXPECT_EQ(end.exitCode, 0) << end.err;
        }
        for (const char* folder : {"home", "home/.local", "home/.local/state", "home/.local/state/vindrasolek"}) {
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
        }
        const std::vector<std::string> runs = runDirectories("home/.local/state/vindrasolek");
        ASSERT_EQ(runs.size(), 2u);
        for (const std::string& name : runs) {
            EXPECT_EQ(fs::status("home/.local/state/vindrasolek/" + name).permissions() & fs::perms::all,
                      fs::perms::owner_all);
        }
    }
}

TEST_F(LauncherRun, EndsBySignalOnlyAfterItsViewer)
{
    writeFile("data.csv", table);
    struct Case {
        int signal;
        // SDL makes SIGINT and SIGTERM a normal quit of the viewer, the others end it, but classic SDL
        // ignores SIGALRM: then the test follows it with a SIGTERM of its own to the viewer.
        bool viewerMayIgnore;
    };
    const Case cases[] = {
        {SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGQUIT, false},
        {SIGUSR1, false}, {SIGUSR2, false}, {SIGALRM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        fs::remove_all("state");
        Launch how;
        how.arguments = {"--quiet", "data.csv"};
        how.whenStarted = [&](pid_t launcher, pid_t viewer) {
            kill(launcher, c.signal);
            if (c.viewerMayIgnore) kill(viewer, SIGTERM);
        };
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.signal, c.signal) << "exit code " << end.exitCode << ": " << end.err;
        // The launcher waited for its viewer, so the viewer is gone, not orphaned.
        EXPECT_TRUE(processGone(end.viewer));
        onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        // A viewer that ended by the signal passed on to it ended as asked: nothing to report.
        EXPECT_EQ(end.err, "");
    }
}

TEST_F(LauncherRun, TheViewerHoldsTheLockAndEndsWithAKilledLauncher)
{
    writeFile("data.csv", table);
    // Orphans come to this process, so the test can wait for the viewer.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string stateDir = inDirectory("state") + "/vindrasolek";
    bool lockedWhileViewerRuns = false;
    bool freeAfterViewer = false;
    int viewerStatus = -1;
    Launch how;
    how.arguments = {"--quiet", "data.csv"};
    how.whenStarted = [&](pid_t launcher, pid_t viewer) {
        // Stopped, the viewer cannot act on its death signal yet: the lock it inherited is all that holds.
        kill(viewer, SIGSTOP);
        kill(launcher, SIGKILL);
        // Once the launcher is gone, the orphaned viewer is this process's child.
        EXPECT_TRUE(eventually([&] { return parentOf(viewer) == getpid(); }));
        const std::string run = stateDir + "/" + runDirectories(stateDir).at(0);
        const int fd = open(run.c_str(), O_RDONLY | O_DIRECTORY);
        lockedWhileViewerRuns = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        kill(viewer, SIGCONT);
        // The death signal, SIGTERM, is a normal quit to the viewer.
        waitpid(viewer, &viewerStatus, 0);
        freeAfterViewer = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
    };
    const LaunchEnd end = launch(how);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(end.signal, SIGKILL);
    EXPECT_TRUE(lockedWhileViewerRuns) << "the run directory was not locked while its viewer ran";
    EXPECT_TRUE(WIFEXITED(viewerStatus) && WEXITSTATUS(viewerStatus) == 1) << "viewer status " << viewerStatus;
    EXPECT_TRUE(freeAfterViewer);
}

TEST_F(LauncherRun, FailsWhenTheRunDirectoryCannotBeLocked)
{
    writeFile("data.csv", table);
    Launch how;
    how.arguments = {"--quiet", "data.csv"};
    how.fault = "flock";
    how.endsWithSignal = false;
    const LaunchEnd end = launch(how);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(end.err, "vindrasolek: cannot lock a new run directory: No locks available\n");
    EXPECT_EQ(runDirectories(inDirectory("state") + "/vindrasolek"), std::vector<std::string> {})
        << "a run directory nobody locks was left";
}

TEST_F(LauncherRun, RefusesAPathItCannotMakeAbsolute)
{
    writeFile("data.csv", table);
    fs::create_directories("gone/inner");
    // A name one byte short of PATH_MAX in all, made through relative steps as no path may be that long.
    std::string deep = "deep";
    fs::create_directory(deep);
    const std::string segment(200, 'd');
    std::string relative = deep;
    while ((fs::current_path() / relative).string().size() < PATH_MAX) {
        relative += "/" + segment;
    }
    const pid_t maker = fork();
    if (maker == 0) {
        // mkdir of a path over PATH_MAX fails, so each folder is made from inside the one before.
        if (chdir(deep.c_str()) != 0) _exit(1);
        for (std::size_t at = deep.size() + 1; at < relative.size(); at += segment.size() + 1) {
            if (mkdir(segment.c_str(), 0700) != 0 || chdir(segment.c_str()) != 0) _exit(1);
        }
        const int fd = open("t.csv", O_WRONLY | O_CREAT, 0600);
        _exit(fd >= 0 && write(fd, table.data(), table.size()) == static_cast<ssize_t>(table.size()) ? 0 : 1);
    }
    int status = 0;
    waitpid(maker, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct Case {
        const char* label;
        std::string workingDirectory;
        std::string file;
        std::string fault;
        std::string messageStart;
    };
    const Case cases[] = {
        {"the working directory was removed", "gone/inner", "../../data.csv", "",
         "cannot name the working directory for '../../data.csv': No such file or directory"},
        {"getcwd fails", "", "data.csv", "getcwd",
         "cannot name the working directory for 'data.csv': Permission denied"},
        {"the absolute path is too long", relative, "t.csv", "", "the absolute path of 't.csv' is "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Launch how;
        how.arguments = {c.file};
        how.workingDirectory = c.workingDirectory;
        how.removeWorkingDirectory = c.workingDirectory == "gone/inner";
        how.fault = c.fault;
        const LaunchEnd end = launchWithoutViewer(how);
        EXPECT_EQ(end.exitCode, 2);
        EXPECT_EQ(end.err.substr(0, 13 + c.messageStart.size()), "vindrasolek: " + c.messageStart);
        EXPECT_EQ(std::count(end.err.begin(), end.err.end(), '\n'), 1) << end.err;
    }
    EXPECT_EQ(readFile("data.csv"), table);
}

TEST_F(LauncherRun, ShowsNamesAndTheLogWithoutTheirControlBytes)
{
    // A name that would retitle the terminal and one that would clear it.
    const std::string retitle = "a\x1B]0;owned\x07.csv";
    const std::string clear = "b\x1B[2J.csv";
    writeFile(clear, table);
    Launch refused;
    refused.arguments = {retitle};
    const LaunchEnd refusal = launchWithoutViewer(refused);
    EXPECT_EQ(refusal.exitCode, 2);
    EXPECT_EQ(refusal.err, "vindrasolek: cannot open 'a\\x1B]0;owned\\x07.csv': No such file or directory\n");

    // The killed viewer's log shows the data path, which holds the name.
    Launch killed;
    killed.arguments = {"--quiet", clear};
    const LaunchEnd end = launch(killed, SIGKILL, true);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_NE(end.err.find("Data file \"" + inDirectory("b") + "\\x1B[2J.csv\" opened = true\n"), std::string::npos)
        << end.err;
    EXPECT_EQ(end.err.find('\x1B'), std::string::npos);
    EXPECT_EQ(readFile(clear), table);
}

TEST_F(LauncherRun, RefusesToStartWithoutADisplayAndNamesTheWindowSystem)
{
    writeFile("data.csv", table);
    struct Case {
        const char* label;
        const char* display;
        const char* wayland;
        const char* videoDriver;
        int exitCode;
        std::string err;  // its first line
    };
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, 1,
         "vindrasolek: no display to open the window on: DISPLAY and WAYLAND_DISPLAY are not set"},
        {"all empty", "", "", "", 1,
         "vindrasolek: no display to open the window on: DISPLAY and WAYLAND_DISPLAY are not set"},
        // The x11 driver is named, so SDL fails where it would otherwise try drivers that draw in the terminal.
        {"a display that cannot be opened", ":987", nullptr, nullptr, 1, "vindrasolek: the viewer could not start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all("state");
        Launch how;
        how.arguments = {"--quiet", "data.csv"};
        how.endsWithSignal = false;
        how.environment = {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.wayland}, {"SDL_VIDEODRIVER", c.videoDriver}};
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, c.exitCode);
        EXPECT_EQ(end.err.substr(0, end.err.find('\n')), c.err) << end.err;
        if (c.err.find("no display") != std::string::npos) {
            EXPECT_EQ(end.err, c.err + "\n");
            EXPECT_FALSE(fs::exists("state")) << "a refusal made a folder";
        } else {
            const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
            EXPECT_NE(readFile(run + "/log.txt").find("!SDL_Init: "), std::string::npos);
        }
    }
}

TEST_F(LauncherRun, ClosedOrFullStandardDescriptorsNeverStopTheViewer)
{
    // A column made categorical by one word among numbers gives the launcher something to say before the start.
    writeFile("noted.csv", "v\n1\nNA\n");
    const std::string noted = (fs::current_path() / "noted.csv").string();
    int readerGone[2];
    ASSERT_EQ(pipe(readerGone), 0);
    close(readerGone[0]);
    const std::string gonePipe = "/proc/self/fd/" + std::to_string(readerGone[1]);
    struct Case {
        const char* label;
        bool stdinClosed;
        std::string stdoutTo, stderrTo;
    };
    const Case cases[] = {
        {"stderr closed", false, "file", "closed"},
        {"all three closed", true, "closed", "closed"},
        {"stderr full", false, "file", "/dev/full"},
        {"stderr a pipe nobody reads", false, "file", gonePipe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all("state");
        Launch how;
        how.arguments = {noted};
        how.stdinClosed = c.stdinClosed;
        how.stdoutTo = c.stdoutTo;
        how.stderrTo = c.stderrTo;
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, 0);
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        // No message landed in a file that took the place of a closed descriptor.
        EXPECT_EQ(readFile(run + "/config.txt"), "1000 400\n" + noted + "\n");
        EXPECT_TRUE(startedUp(readFile(run + "/log.txt")));
    }
    // The pipe the launcher shared is still blocking.
    EXPECT_EQ(fcntl(readerGone[1], F_GETFL) & O_NONBLOCK, 0);
    close(readerGone[1]);
}

TEST_F(LauncherRun, HelpAndVersionFailOnAStdoutThatCannotBeWritten)
{
    for (const char* option : {"--help", "--version"}) {
        for (const char* to : {"closed", "/dev/full"}) {
            SCOPED_TRACE(std::string(option) + " to " + to);
            Launch how;
            how.arguments = {option};
            how.stdoutTo = to;
            const LaunchEnd end = launchWithoutViewer(how);
            EXPECT_EQ(end.exitCode, 1);
        }
    }
}

TEST_F(LauncherRun, TheWidestWindowIsTheViewersOwn)
{
    // The viewer itself, without the launcher: one pixel wider than the launcher allows is refused.
    writeFile("config.txt", std::to_string(largestWidth + 1) + " 1\n");
    const pid_t viewer = fork();
    if (viewer == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        execl(VINDRASOLEK_VIEWER, VINDRASOLEK_VIEWER, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(viewer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the viewer opened a window " << largestWidth + 1 << " pixels wide";
    EXPECT_NE(readFile("log.txt").find("SDL_SetVideoMode: "), std::string::npos);

    // The widest the launcher takes, the viewer opens.
    writeFile("data.csv", table);
    Launch widest;
    widest.arguments = {"--quiet", "--size", std::to_string(largestWidth) + "x1", "data.csv"};
    const LaunchEnd end = launch(widest);
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_TRUE(startedUp(readFile(onlyRunDirectory(inDirectory("state") + "/vindrasolek") + "/log.txt")));
}

TEST_F(LauncherRun, RunDirectoriesDatedInTheFutureNeverCrowdOutNewOnes)
{
    writeFile("data.csv", table);
    const std::string stateDir = inDirectory("state") + "/vindrasolek";
    fs::create_directories(stateDir);
    fs::permissions(inDirectory("state"), fs::perms::owner_all);
    fs::permissions(stateDir, fs::perms::owner_all);
    const std::vector<std::string> future = makeRunDirectories(stateDir, "20990101", 25);
    // Each launch keeps the one before: the future ones take no kept place and are left alone.
    std::vector<std::string> runs;
    for (int launchCount = 0; launchCount < 3; ++launchCount) {
        Launch how;
        how.arguments = {"--quiet", "data.csv"};
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, 0) << end.err;
    }
    const std::vector<std::string> left = runDirectories(stateDir);
    EXPECT_EQ(left.size(), future.size() + 3);
    for (const std::string& name : future) {
        EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;
    }
}

TEST_F(LauncherRun, AFontLookupThatHangsIsEndedInTime)
{
    writeFile("data.csv", table);
    fs::create_directories("hanging");
    // It writes its process id, then never answers.
    writeFile("hanging/fc-match", "#!/bin/sh\necho $$ > " + inDirectory("fc-match.pid") + "\nexec /bin/sleep 600\n");
    fs::permissions("hanging/fc-match", fs::perms::owner_all);
    const std::string searchPath = inDirectory("hanging");
    Launch how;
    how.arguments = {"--quiet", "data.csv"};
    how.searchPath = searchPath.c_str();
    const LaunchEnd end = launch(how);
    EXPECT_EQ(end.exitCode, 0) << end.err;
    const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
    EXPECT_EQ(fs::read_symlink(run + "/tahoma.ttf").string(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const std::string pid = readFile("fc-match.pid");
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(processGone(std::stoi(pid))) << "fc-match outlived its time limit";
}

TEST_F(LauncherRun, FromTheDesktopARefusalOrFailureIsAlsoANotification)
{
    writeFile("data.csv", table);
    fs::create_directories("desktop");
    // notify-send adds its arguments to the file $NOTIFIED, a line each.
    writeFile("desktop/notify-send", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$NOTIFIED\"\n");
    fs::permissions("desktop/notify-send", fs::perms::owner_all);
    const std::string searchPath = inDirectory("desktop") + ":/usr/bin:/bin";
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        const char* display;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"a refusal", {"missing.csv"}, ":0", 2, "cannot open 'missing.csv': No such file or directory"},
        {"a failure", {"--quiet", "data.csv"}, nullptr, 1,
         "no display to open the window on: DISPLAY and WAYLAND_DISPLAY are not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without the option first: had it started a notification, the file would hold two in the end.
        const std::string notified = inDirectory((std::string(c.label) + ".txt").c_str());
        for (const bool fromDesktop : {false, true}) {
            SCOPED_TRACE(fromDesktop ? "from the desktop" : "from a terminal");
            Launch how;
            how.arguments = c.arguments;
            if (fromDesktop) how.arguments.insert(how.arguments.begin(), "--from-desktop");
            how.searchPath = searchPath.c_str();
            how.environment = {{"NOTIFIED", notified.c_str()}, {"DISPLAY", c.display}, {"WAYLAND_DISPLAY", nullptr},
                               {"SDL_VIDEODRIVER", c.display != nullptr ? "dummy" : nullptr}};
            const LaunchEnd end = launchWithoutViewer(how);
            EXPECT_EQ(end.exitCode, c.exitCode);
            EXPECT_EQ(end.err, "vindrasolek: " + c.message + "\n");
        }
        const std::string notification = "--app-name=Vindrasolek\nVindrasolek\n" + c.message + "\n";
        EXPECT_TRUE(eventually([&] { return readFile(notified).size() >= notification.size(); }));
        EXPECT_EQ(readFile(notified), notification);
    }
}

TEST_F(LauncherRun, ARunDirectoryIsLockedBeforeItsNameAppears)
{
    writeFile("data.csv", table);
    // Older runs to prune, which the launcher locks too, after its own.
    const std::string stateDir = inDirectory("state") + "/vindrasolek";
    fs::create_directories(stateDir);
    makeRunDirectories(stateDir, "20200101", 22);
    const std::string record = inDirectory("locked.txt");
    Launch how;
    how.arguments = {"--quiet", "data.csv"};
    how.fault = "lock-names";
    how.environment = {{"VINDRASOLEK_LOCKED", record.c_str()}};
    const LaunchEnd end = launch(how);
    EXPECT_EQ(end.exitCode, 0) << end.err;
    std::vector<std::string> locked;
    std::stringstream lines(readFile(record));
    for (std::string line; std::getline(lines, line);) locked.push_back(line);
    ASSERT_FALSE(locked.empty());
    // The first lock is the new directory's, taken while its name is one pruning never takes.
    EXPECT_EQ(locked[0].rfind(".unfinished-", 0), 0u) << locked[0];
    const std::vector<std::string> runs = runDirectories(stateDir);
    EXPECT_EQ(std::find(locked.begin(), locked.end(), runs.back()), locked.end())
        << "the new run directory was locked under its final name";
    // Pruning locked the three oldest before removing them.
    EXPECT_EQ(locked.size(), 4u);
    EXPECT_EQ(runs.size(), 20u);
}

TEST_F(LauncherRun, ARunDirectorySwappedForALinkLeadsNothingAstray)
{
    writeFile("data.csv", table);
    // What the link leads to: a folder that must stay as it is.
    fs::create_directories("elsewhere");
    writeFile("elsewhere/log.txt", "not the viewer's");
    const std::string elsewhere = inDirectory("elsewhere");
    Launch how;
    how.arguments = {"--quiet", "data.csv"};
    how.fault = "swap-run";
    how.environment = {{"VINDRASOLEK_SWAP_TARGET", elsewhere.c_str()}};
    const std::map<std::string, std::string> before = snapshot();
    const LaunchEnd end = launch(how);
    EXPECT_EQ(end.exitCode, 0) << end.err;
    EXPECT_EQ(snapshot(), before) << "the launcher or its viewer wrote through the link";
    // Everything went into the run directory itself, under the name it was moved to.
    const std::string stateDir = inDirectory("state") + "/vindrasolek";
    const std::vector<std::string> names = runDirectories(stateDir);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(fs::is_symlink(stateDir + "/" + names[0]));
    const std::string moved = stateDir + "/" + names[1];
    EXPECT_EQ(moved.substr(moved.size() - 6), ".moved");
    EXPECT_EQ(readFile(moved + "/config.txt"), "1000 400\n" + inDirectory("data.csv") + "\n");
    EXPECT_TRUE(startedUp(readFile(moved + "/log.txt")));
}

namespace {

// (width, height) from a PNG's signature and its leading IHDR chunk, with its bit depth and colour type
// (2: RGB); all 0 when the bytes are no PNG.
struct PngHeader {
    std::uint32_t width = 0, height = 0;
    int depth = 0, colourType = 0;
    bool operator==(const PngHeader& o) const
    {
        return width == o.width && height == o.height && depth == o.depth && colourType == o.colourType;
    }
};

PngHeader pngHeader(const std::string& bytes)
{
    PngHeader header;
    if (bytes.size() < 26 || bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) {
        return header;
    }
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20), static_cast<unsigned char>(bytes[24]), static_cast<unsigned char>(bytes[25])};
}

std::ostream& operator<<(std::ostream& out, const PngHeader& h)
{
    return out << h.width << "x" << h.height << " depth " << h.depth << " colour type " << h.colourType;
}

mode_t fileMode(const std::string& path)
{
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

}  // namespace

TEST_F(LauncherRun, AfterANormalEndTheFindingsAreInPlaceAndTold)
{
    // Column a takes two fields a line, so the viewer holds three records of two lines.
    const std::string repeated = "a,b,a\n1,2,3\n4\n";
    const std::string selection = "a,b\n1,2\n3,\n4,\n";
    struct Case {
        const char* label;
        std::string selectionFile, pictureFile;  // empty: not asked for
        int umask;
        bool quiet;
        std::string told;  // the last lines of stderr
    };
    const std::string odd = "výber s \x1B[2J.csv";
    const Case cases[] = {
        {"both", "found.csv", "plot.png", 022, false,
         "vindrasolek: 3 of 3 records pass the ranges; written to found.csv\n"
         "vindrasolek: picture written to plot.png\n"},
        {"a folder and a tight umask", "out/found.csv", "out/plot.png", 027, false,
         "vindrasolek: 3 of 3 records pass the ranges; written to out/found.csv\n"
         "vindrasolek: picture written to out/plot.png\n"},
        {"no umask, the selection alone", "found.csv", "", 0, false,
         "vindrasolek: 3 of 3 records pass the ranges; written to found.csv\n"},
        {"the picture alone, quiet", "", "plot.png", 022, true, ""},
        {"a name with blanks, non-ASCII letters and control bytes", odd, "", 022, false,
         "vindrasolek: 3 of 3 records pass the ranges; written to výber s \\x1B[2J.csv\n"},
        // The link is replaced by the file, and what it led to stays.
        {"a link at FILE", "linked.csv", "", 022, false,
         "vindrasolek: 3 of 3 records pass the ranges; written to linked.csv\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        writeFile("data.csv", repeated);
        fs::create_directory("out");
        writeFile("target.csv", "not to be written");
        fs::create_symlink("target.csv", "linked.csv");
        Launch how;
        how.umask = c.umask;
        how.arguments = {"--size", "320x200", "data.csv"};
        if (c.quiet) how.arguments.push_back("--quiet");
        if (!c.selectionFile.empty()) how.arguments.insert(how.arguments.end(), {"--selection", c.selectionFile});
        if (!c.pictureFile.empty()) how.arguments.insert(how.arguments.end(), {"--picture=" + c.pictureFile});
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, 0) << end.err;
        ASSERT_GE(end.err.size(), c.told.size());
        EXPECT_EQ(end.err.substr(end.err.size() - c.told.size()), c.told) << end.err;
        if (c.quiet) {
            EXPECT_EQ(end.err, "");
        }
        const mode_t mode = 0666 & ~static_cast<mode_t>(c.umask);
        if (!c.selectionFile.empty()) {
            EXPECT_EQ(readFile(c.selectionFile), selection);
            EXPECT_FALSE(fs::is_symlink(c.selectionFile));
            EXPECT_EQ(fileMode(c.selectionFile), mode);
        }
        if (!c.pictureFile.empty()) {
            EXPECT_EQ(pngHeader(readFile(c.pictureFile)), (PngHeader {320, 200, 8, 2}));
            EXPECT_EQ(fileMode(c.pictureFile), mode);
        }
        EXPECT_EQ(readFile("target.csv"), "not to be written");
        EXPECT_EQ(readFile("data.csv"), repeated);
        // The viewer's files went once theirs were in place.
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        EXPECT_FALSE(fs::exists(run + "/selection.csv"));
        EXPECT_FALSE(fs::exists(run + "/picture.png"));
    }
}

TEST_F(LauncherRun, AnOldFindingStaysWhenTheRunDidNotEndNormally)
{
    struct Case {
        const char* label;
        const char* videoDriver;
        bool viewerStarts;
        int signal;
        bool toViewer;
        int exitCode;
    };
    const Case cases[] = {
        {"the viewer could not start", "nosuchdriver", false, 0, true, 1},
        {"the viewer was killed", "dummy", true, SIGKILL, true, 1},
        // The viewer quits and writes its findings on these, as SDL makes a quit of them.
        {"SIGTERM to the launcher", "dummy", true, SIGTERM, false, 128 + SIGTERM},
        {"SIGINT to the launcher", "dummy", true, SIGINT, false, 128 + SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        writeFile("data.csv", table);
        writeFile("found.csv", "old selection");
        writeFile("plot.png", "old picture");
        Launch how;
        how.arguments = {"--quiet", "--selection", "found.csv", "--picture", "plot.png", "data.csv"};
        how.videoDriver = c.videoDriver;
        how.endsWithSignal = c.viewerStarts;
        const LaunchEnd end = launch(how, c.signal, c.toViewer);
        EXPECT_EQ(end.exitCode, c.exitCode) << end.err;
        EXPECT_EQ(readFile("found.csv"), "old selection");
        EXPECT_TRUE(readFile("plot.png") == "old picture") << "the picture was replaced";
        EXPECT_EQ(end.err.find("written to"), std::string::npos) << end.err;
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        EXPECT_FALSE(fs::exists(run + "/selection.csv"));
        EXPECT_FALSE(fs::exists(run + "/picture.png"));
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string> {"data.csv", "found.csv", "launcher-err.txt", "launcher-out.txt",
                                                   "plot.png", "state"}));
    }
}

TEST_F(LauncherRun, AFindingThatCannotBeWrittenIsOneLineAndExitCodeOne)
{
    struct Case {
        const char* label;
        std::string fault;
        // Done once the viewer has started, before its normal end.
        std::function<void()> meanwhile;
        std::string reason;
        bool copyStays;
    };
    const Case cases[] = {
        {"the viewer wrote none", "viewer-writes", [] {}, "the viewer wrote none", false},
        {"the copy cannot be synced", "fsync", [] {}, "cannot sync the copy to the disk: Input/output error", true},
        {"the folder went", "", [] { fs::remove_all("out"); },
         "cannot make a new file in its folder: No such file or directory", true},
        {"a directory took the path", "",
         [] {
             fs::remove("out/found.csv");
             fs::create_directories("out/found.csv/inner");
         },
         "cannot rename the copy into place: Is a directory", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        writeFile("data.csv", table);
        fs::create_directory("out");
        writeFile("out/found.csv", "old selection");
        Launch how;
        how.arguments = {"--selection", "out/found.csv", "data.csv"};
        how.fault = c.fault;
        how.whenStarted = [&](pid_t, pid_t viewer) {
            c.meanwhile();
            kill(viewer, SIGTERM);
        };
        const LaunchEnd end = launch(how);
        EXPECT_EQ(end.exitCode, 1);
        const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
        std::string line = "vindrasolek: the selection was not written to 'out/found.csv': " + c.reason;
        if (c.copyStays) line += "; the viewer's copy stays in " + run + "/selection.csv";
        // The viewer tells its own failure first.
        const std::string viewerLine =
            c.fault == "viewer-writes"
                ? "vindrasolek: the file VINDRASOLEK_SELECTION_FILE names was not written: Read-only file system\n"
                : "";
        EXPECT_EQ(end.err, viewerLine + line + "\n");
        EXPECT_EQ(fs::exists(run + "/selection.csv"), c.copyStays);
        if (c.copyStays) {
            EXPECT_EQ(readFile(run + "/selection.csv"), "a,b\n1,2\n3,4\n");
        }
        if (fs::is_regular_file("out/found.csv")) {
            EXPECT_EQ(readFile("out/found.csv"), "old selection");
        }
    }
}

TEST_F(LauncherRun, OneFindingThatFailsLeavesTheOtherInPlace)
{
    writeFile("data.csv", table);
    fs::create_directory("out");
    Launch how;
    how.arguments = {"--selection", "out/found.csv", "--picture", "plot.png", "data.csv"};
    how.whenStarted = [](pid_t, pid_t viewer) {
        fs::remove_all("out");
        kill(viewer, SIGTERM);
    };
    const LaunchEnd end = launch(how);
    EXPECT_EQ(end.exitCode, 1);
    const std::string run = onlyRunDirectory(inDirectory("state") + "/vindrasolek");
    EXPECT_EQ(end.err, "vindrasolek: the selection was not written to 'out/found.csv': cannot make a new file in its "
                       "folder: No such file or directory; the viewer's copy stays in " + run + "/selection.csv\n"
                       "vindrasolek: picture written to plot.png\n");
    EXPECT_EQ(pngHeader(readFile("plot.png")), (PngHeader {1000, 400, 8, 2}));
}
