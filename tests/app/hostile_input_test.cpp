// hostile_input_test - the built viewer on hostile data files, config.txt values and log files: whether it
// starts, what it logs, that the data file stays byte for byte the same, and that no sanitizer speaks up.
// Each case runs the program on the dummy driver, lets it draw, ends it with SIGTERM (which SDL turns into
// a quit event), then drives the same files in-process through the event pump with frames in between.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <memory>
#include <ostream>
#include <random>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "fixture.h"

namespace {

// Exit code a sanitizer report gives the viewer, told apart from its own 0 and 1.
constexpr int sanitizerExitCode = 86;
constexpr const char* stderrFile = "viewer-stderr.txt";

// The whole log of a run that opened its window, found the font and ended in order.
std::string startedLog(const std::string& width, const std::string& height, const std::string& path, bool opened)
{
    return startedRunLog(width, height, dataFileLines(path, opened));
}

// What stands at the data path besides plain files, and how the log file is set up.
enum class Special { None, DataIsDirectory, DataUnreadable, LogReadOnly };

// Whether the window opens: surely, refused as too large for SDL's blits before SDL is asked, or as SDL
// answers the size (checked against that answer).
enum class Start { Opens, TooLarge, SdlDecides };

struct HostileCase {
    std::string name;
    std::string config;
    std::string data;  // written to data.csv
    Special special;
    Start start;
    std::string width;  // as the log writes them
    std::string height;
    std::string loggedPath;
    bool opened;
    // A frame of ten thousand axes or of a hundred thousand records takes seconds: the program's own run
    // draws one, the in-process pass leaves them out.
    bool drivenInProcess = true;
};

std::string bytesOfEveryValue()
{
    std::string bytes;
    for (int round = 0; round < 256; ++round) {
        for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    }
    std::shuffle(bytes.begin(), bytes.end(), std::mt19937(7));
    return bytes;
}

std::string manyColumns(int count)
{
    std::string csv;
    for (int i = 0; i < count; ++i) csv += (i > 0 ? ",c" : "c") + std::to_string(i);
    for (int row = 0; row < 3; ++row) {
        csv += "\n";
        for (int i = 0; i < count; ++i) csv += (i > 0 ? "," : "") + std::to_string((i * 7 + row) % 100);
    }
    return csv + "\n";
}

std::string manyLines(int count)
{
    std::string csv = "a,b\n";
    for (int i = 0; i < count; ++i) csv += std::to_string(i % 10) + "," + std::to_string(i % 7) + "\n";
    return csv;
}

const char* const plainConfig = "1000 400\ndata.csv\n";
const char* const smallTable = "a,b,c\n1,x,3\n4,y,6\n";

std::vector<HostileCase> hostileCases()
{
    const std::string megabyte(1 << 20, '9');
    return {
        {"BinaryBytes", plainConfig, bytesOfEveryValue(), Special::None, Start::Opens, "1000", "400", "data.csv", true},
        {"NulBytes", plainConfig, std::string("a\0b,\0\n\0,1\n1,\0\0\n", 15), Special::None, Start::Opens, "1000",
         "400", "data.csv", true},
        {"MegabyteNumber", plainConfig, "a,b\n" + megabyte + ",x\n3,y\n", Special::None, Start::Opens, "1000", "400",
         "data.csv", true},
        {"MegabyteText", plainConfig, "a,b\n" + std::string(1 << 20, 'x') + ",1\nz,2\n", Special::None, Start::Opens,
         "1000", "400", "data.csv", true},
        {"MegabyteHeaderName", plainConfig, std::string(1 << 20, 'N') + ",b\n1,2\n5,6\n", Special::None,
         Start::Opens, "1000", "400", "data.csv", true},
        {"TenThousandColumns", plainConfig, manyColumns(10000), Special::None, Start::Opens, "1000", "400",
         "data.csv", true, false},
        {"HundredThousandShortLines", plainConfig, manyLines(100000), Special::None, Start::Opens, "1000", "400",
         "data.csv", true, false},
        {"LinesOfCarriageReturnsAlone", plainConfig, "a,b\r\r\n\r\n\r\r\r\n1,2\r\n\r\n\r", Special::None,
         Start::Opens, "1000", "400", "data.csv", true},
        {"ByteOrderMark", plainConfig, "\xEF\xBB\xBFname,v\n1,2\nx,3\n", Special::None, Start::Opens, "1000", "400",
         "data.csv", true},
        {"DataPathIsADirectory", "1000 400\nfolder\n", smallTable, Special::DataIsDirectory, Start::Opens, "1000",
         "400", "folder", false},
        {"DataFileMissing", "1000 400\nmissing.csv\n", smallTable, Special::None, Start::Opens, "1000", "400",
         "missing.csv", false},
        {"DataFileUnreadable", plainConfig, smallTable, Special::DataUnreadable, Start::Opens, "1000", "400",
         "data.csv", false},
        {"SizeZero", "0 0\ndata.csv\n", smallTable, Special::None, Start::SdlDecides, "0", "0", "data.csv", true},
        {"SizeOne", "1 1\ndata.csv\n", smallTable, Special::None, Start::Opens, "1", "1", "data.csv", true},
        {"SizeWithoutRoomForAxes", "64 100\ndata.csv\n", smallTable, Special::None, Start::Opens, "64", "100",
         "data.csv", true},
        {"SizeOnePixelBeyond", "65 101\ndata.csv\n", smallTable, Special::None, Start::Opens, "65", "101",
         "data.csv", true},
        {"WidthBeyondSixteenBits", "70000 400\ndata.csv\n", smallTable, Special::None, Start::Opens, "70000", "400",
         "data.csv", true},
        // toInt of -5 is 5 + (45 - 48) * 10 = -25, stored unsigned: a window of 65511 by 65511 at 16 bits.
        {"NegativeSize", "-5 -5\ndata.csv\n", smallTable, Special::None, Start::TooLarge, "4294967271",
         "4294967271", "data.csv", true},
        // Ten million leading zeros add nothing: the size is 800 by 600.
        {"TenMegabyteFirstLine", std::string(10000000 - 7, '0') + "800 600\ndata.csv\n", smallTable, Special::None,
         Start::Opens, "800", "600", "data.csv", true},
        {"FiveThousandCharacterPath", "1000 400\n" + std::string(5000, 'p') + "\n", smallTable, Special::None,
         Start::Opens, "1000", "400", std::string(5000, 'p'), false},
        {"LogReadOnly", plainConfig, smallTable, Special::LogReadOnly, Start::Opens, "1000", "400", "data.csv", true},
    };
}

std::string withOption(const char* variable, const std::string& options)
{
    const char* current = std::getenv(variable);
    return current != nullptr && *current != '\0' ? std::string(current) + ":" + options : options;
}

bool logShowsStartUpDone(const std::string& log)
{
    std::size_t fonts = 0;
    for (std::size_t at = log.find("TTF_OpenFont"); at != std::string::npos; at = log.find("TTF_OpenFont", at + 1)) {
        ++fonts;
    }
    return fonts == 3;
}

struct ProcessEnd {
    int exitCode;  // -1 when it did not exit by itself
    std::string how;
};

// Runs the built viewer in the working directory until it has started and drawn, then asks it to quit.
// With unprivileged set and the test running as root, the viewer runs as nobody, so file modes count.
ProcessEnd runViewerProcess(bool unprivileged)
{
    // nobody may not reach the build folder (a checkout under root's home, say), so it runs a copy
    // of the viewer placed in the working directory.
    std::string program = VINDRASOLEK_EXECUTABLE;
    if (unprivileged && geteuid() == 0) {
        program = (std::filesystem::current_path() / "viewer-copy").string();
        std::error_code error;
        std::filesystem::copy_file(VINDRASOLEK_EXECUTABLE, program, std::filesystem::copy_options::overwrite_existing,
                                   error);
        if (error) return {-1, "cannot copy the viewer: " + error.message()};
        std::filesystem::permissions(program, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec,
                                     error);
    }
    const int errors = open(stderrFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = fork();
    if (child == 0) {
        dup2(errors, STDERR_FILENO);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // A sanitizer report must not pass for the normal end's exit code 1; a size SDL cannot allocate
        // must come back as the null that a plain malloc gives.
        setenv("ASAN_OPTIONS", withOption("ASAN_OPTIONS", "exitcode=86:allocator_may_return_null=1").c_str(), 1);
        setenv("UBSAN_OPTIONS", withOption("UBSAN_OPTIONS", "exitcode=86").c_str(), 1);
        if (unprivileged && geteuid() == 0) {
            const gid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(126);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errors);
    if (child < 0) return {-1, "fork failed"};

    using Clock = std::chrono::steady_clock;
    const auto waitFor = [child](Clock::duration limit, auto done) {
        const Clock::time_point end = Clock::now() + limit;
        int status = 0;
        while (Clock::now() < end) {
            const pid_t ended = waitpid(child, &status, WNOHANG);
            if (ended == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            if (done()) return -2;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    };
    // Start-up ends with the font lines; a log that cannot be written shows nothing, so give it time.
    const bool logWritable = readFile("log.txt").find("old log") == std::string::npos;
    int code = waitFor(std::chrono::seconds(logWritable ? 120 : 3),
                       [logWritable] { return logWritable && logShowsStartUpDone(readFile("log.txt")); });
    if (code == -1 && logWritable) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return {-1, "start-up did not end"};
    }
    if (code >= 0) return {code, "ended by itself"};

    // Let it draw a few frames; a quit that arrives during a frame is handled after that frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGTERM);
    code = waitFor(std::chrono::seconds(240), [] { return false; });
    if (code == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return {-1, "did not end after SIGTERM"};
    }
    return {code, "ended after SIGTERM"};
}

// Hover, clicks, a plain drag and a Ctrl drag over the plot, through the real pump, a frame after each event.
void driveInProcess(Application& app, const std::string& label)
{
    EventPump pump = {&app, 0, 0};
    const int w = static_cast<int>(app.windowWidth);
    const int h = static_cast<int>(app.windowHeight);
    const auto step = [&] {
        ASSERT_TRUE(pump.poll()) << label;
        drawFrame(app);
    };
    const int xs[] = {0, 32, w / 2, w - 33, w - 1};
    for (int x : xs) {
        warpMouse(x, h / 2);
        step();
    }
    const int rows[] = {21, h / 2, h - 81, h - 60, h - 25};
    for (int y : rows) {
        warpMouse(32, y);
        step();
        pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
        step();
        warpMouse(w - 33, h - y);
        step();
        pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
        step();
    }
    pushKey(SDL_KEYDOWN, SDLK_LCTRL);
    warpMouse(32, h / 3);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    step();
    warpMouse(32, h / 2);
    step();
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    pushKey(SDL_KEYUP, SDLK_LCTRL);
    step();
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    step();
    EXPECT_TRUE(app.activeAxis == -1) << label;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

}  // namespace

TEST_P(HostileInput, StartsOrFailsAsSetOutLogsItAndLeavesTheDataFileAlone)
{
    const HostileCase& c = GetParam();
    WorkingDirectory directory;
    installFont();
    writeFile("config.txt", c.config);
    writeFile("data.csv", c.data);
    bool unprivileged = false;
    switch (c.special) {
    case Special::DataIsDirectory:
        ASSERT_TRUE(std::filesystem::create_directory("folder"));
        writeFile("folder/data.csv", c.data);
        break;
    case Special::DataUnreadable:
        ASSERT_EQ(chmod("data.csv", 0), 0);
        unprivileged = true;
        break;
    case Special::LogReadOnly:
        writeFile("log.txt", "old log\n");
        ASSERT_EQ(chmod("log.txt", 0444), 0);
        unprivileged = true;
        break;
    case Special::None:
        break;
    }
    if (unprivileged) {
        // The viewer, as nobody, must still reach the working directory and the font.
        ASSERT_EQ(chmod(directory.path().c_str(), 0777), 0);
    }
    const std::string configBefore = readFile("config.txt");

    const ProcessEnd end = runViewerProcess(unprivileged);
    const std::string errors = readFile(stderrFile);
    const std::string log = readFile("log.txt");
    ASSERT_NE(end.exitCode, sanitizerExitCode) << "a sanitizer report:\n" << errors;
    ASSERT_GE(end.exitCode, 0) << end.how << "\n" << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;

    bool opened = c.start == Start::Opens;
    // The failure line up to its reason: the line's own bytes with an empty reason, less its line feed.
    const std::string refusalLine = videoModeFailedLine(c.width, c.height, "");
    const std::string refusal = refusalLine.substr(0, refusalLine.size() - 1);
    if (c.special == Special::LogReadOnly) {
        EXPECT_EQ(log, "old log\n");
    } else if (c.start == Start::TooLarge) {
        EXPECT_EQ(log, failedVideoModeLog(c.width, c.height, windowTooLargeReason()));
    } else if (c.start == Start::SdlDecides && log.find(refusal) != std::string::npos) {
        // SDL refused the size: the failure line carries its reason, and the run is a failed start-up.
        const std::size_t reasonAt = log.find(refusal) + refusal.size();
        const std::string reason = log.substr(reasonAt, log.find('\n', reasonAt) - reasonAt);
        EXPECT_FALSE(reason.empty()) << "the failure line gives no reason";
        EXPECT_EQ(log, failedVideoModeLog(c.width, c.height, reason));
        opened = false;
    } else {
        opened = true;
        EXPECT_EQ(log, startedLog(c.width, c.height, c.loggedPath, c.opened));
    }
    EXPECT_EQ(end.exitCode, opened ? 1 : 0) << end.how << "\n" << errors;

    if (c.special == Special::DataUnreadable) {
        ASSERT_EQ(chmod("data.csv", 0644), 0);
    }
    EXPECT_TRUE(readFile("data.csv") == c.data) << "the data file changed";
    EXPECT_TRUE(readFile("config.txt") == configBefore) << "config.txt changed";

    // The same files in-process, where the sanitizers watch the gestures as well as the drawing.
    if (opened && !unprivileged && c.drivenInProcess) {
        Application app;
        ASSERT_TRUE(startUp(app)) << SDL_GetError();
        driveInProcess(app, c.name);
        EXPECT_TRUE(readFile("data.csv") == c.data) << "the data file changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });
