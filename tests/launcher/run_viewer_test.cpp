// run_viewer_test - the built launcher's viewer: a viewer that could not start or died, signals passed on,
// the display, closed or full standard descriptors, the font it links, notifications from the desktop

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "launcher_run.h"

namespace fs = std::filesystem;

namespace {

std::string lineCount(const std::string& text)
{
    return std::to_string(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST_F(LauncherRun, ReportsAViewerThatCouldNotStartOrDied)
{
    writeFile("data.csv", smallTable);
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
        writeFile("data.csv", smallTable);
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

TEST_F(LauncherRun, EndsBySignalOnlyAfterItsViewer)
{
    writeFile("data.csv", smallTable);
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

TEST_F(LauncherRun, RefusesToStartWithoutADisplayAndNamesTheWindowSystem)
{
    writeFile("data.csv", smallTable);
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

TEST_F(LauncherRun, LinksTheFontFontconfigNamesOrElseDebiansDejaVuSans)
{
    writeFile("data.csv", smallTable);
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

TEST_F(LauncherRun, AFontLookupThatHangsIsEndedInTime)
{
    writeFile("data.csv", smallTable);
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
    writeFile("data.csv", smallTable);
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
