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
#include "viewer_process.h"

namespace {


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
