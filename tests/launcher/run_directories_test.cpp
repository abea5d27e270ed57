// run_directories_test - the built launcher's run directories: where the XDG rules put them, the state
// folder's owner and modes, pruning, locks, and a run directory swapped for a link

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "launcher_run.h"

namespace fs = std::filesystem;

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

}  // namespace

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
        writeFile("data.csv", smallTable);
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

TEST_F(LauncherRun, MakesItsFoldersPrivateWhateverTheUmask)
{
    writeFile("data.csv", smallTable);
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

TEST_F(LauncherRun, RefusesAStateFolderAnotherUserCouldChange)
{
    writeFile("data.csv", smallTable);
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
    writeFile("data.csv", smallTable);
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

TEST_F(LauncherRun, KeepsOnlyTheNewestRunDirectoriesAndNeverOneInUse)
{
    writeFile("data.csv", smallTable);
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
    EXPECT_EQ(readFile("data.csv"), smallTable) << "pruning followed the link";
    // The new run directory is the newest name.
    EXPECT_TRUE(fs::exists(stateDir + "/" + left[left.size() - 2] + "/config.txt"));
}

TEST_F(LauncherRun, PrunesUnfinishedRunDirectoriesLeftLongerThanAMinute)
{
    writeFile("data.csv", smallTable);
    const std::string stateDir = inDirectory("state") + "/vindrasolek";
    fs::create_directories(stateDir);
    fs::permissions(inDirectory("state"), fs::perms::owner_all);
    fs::permissions(stateDir, fs::perms::owner_all);
    // As a launcher killed between making its run directory and naming it leaves it.
    const auto made = [&](const std::string& name, long secondsAgo) {
        fs::create_directory(stateDir + "/" + name);
        writeFile(stateDir + "/" + name + "/config.txt", "1000 400\n");
        const timespec when[2] = {{std::time(nullptr) - secondsAgo, 0}, {std::time(nullptr) - secondsAgo, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, (stateDir + "/" + name).c_str(), when, 0), 0);
    };
    made(".unfinished-oldAAAAAAAA", 3600);
    made(".unfinished-old-lockedA", 3600);
    made(".unfinished-newAAAAAAAA", 5);
    // One still being made by a launcher at work holds its lock.
    const int locked = open((stateDir + "/.unfinished-old-lockedA").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(locked, LOCK_EX), 0);
    Launch how;
    how.arguments = {"--quiet", "data.csv"};
    const LaunchEnd end = launch(how);
    EXPECT_EQ(end.exitCode, 0) << end.err;
    close(locked);
    EXPECT_FALSE(fs::exists(stateDir + "/.unfinished-oldAAAAAAAA"));
    EXPECT_TRUE(fs::exists(stateDir + "/.unfinished-old-lockedA/config.txt"));
    EXPECT_TRUE(fs::exists(stateDir + "/.unfinished-newAAAAAAAA/config.txt"));
}

TEST_F(LauncherRun, RunDirectoriesDatedInTheFutureNeverCrowdOutNewOnes)
{
    writeFile("data.csv", smallTable);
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

TEST_F(LauncherRun, TwoLaunchesAtOnceNeverShareADirectory)
{
    writeFile("data.csv", smallTable);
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

TEST_F(LauncherRun, ARunDirectoryIsLockedBeforeItsNameAppears)
{
    writeFile("data.csv", smallTable);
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

TEST_F(LauncherRun, FailsWhenTheRunDirectoryCannotBeLocked)
{
    writeFile("data.csv", smallTable);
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

TEST_F(LauncherRun, TheViewerHoldsTheLockAndEndsWithAKilledLauncher)
{
    writeFile("data.csv", smallTable);
    // Orphans come to this process, so the test can wait for the viewer.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string stateDir = inDirectory("state") + "/vindrasolek";
    bool lockedWhileViewerRuns = false;
    bool freeAfterViewer = false;
    int viewerStatus = -1;
    Launch how;
    how.arguments = {"--quiet", "data.csv"};
    how.whenStarted = [&](pid_t launcher, pid_t viewer) {
        const std::string run = stateDir + "/" + runDirectories(stateDir).at(0);
        const int fd = open(run.c_str(), O_RDONLY | O_DIRECTORY);
        lockedWhileViewerRuns = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        // Stopped, the viewer could not act on a signal it may catch: its death signal is SIGKILL, which
        // ends it all the same.
        kill(viewer, SIGSTOP);
        kill(launcher, SIGKILL);
        EXPECT_TRUE(eventually([&] { return parentOf(viewer) == getpid() || processGone(viewer); }));
        waitpid(viewer, &viewerStatus, 0);
        freeAfterViewer = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
    };
    const LaunchEnd end = launch(how);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(end.signal, SIGKILL);
    EXPECT_TRUE(lockedWhileViewerRuns) << "the run directory was not locked while its viewer ran";
    EXPECT_TRUE(WIFSIGNALED(viewerStatus) && WTERMSIG(viewerStatus) == SIGKILL) << "viewer status " << viewerStatus;
    EXPECT_TRUE(freeAfterViewer);
}

TEST_F(LauncherRun, ARunDirectorySwappedForALinkLeadsNothingAstray)
{
    writeFile("data.csv", smallTable);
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
