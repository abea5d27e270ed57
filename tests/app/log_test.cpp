// log_test - the exact bytes of log.txt: banner, start-up lines, font failures, a failed SDL_Init, shutdown,
// and the window sizes refused before SDL is asked

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "fixture.h"

namespace {

std::size_t lineCount(const std::string& text)
{
    std::size_t count = 0;
    for (char c : text) count += c == '\n' ? 1 : 0;
    return count;
}

}  // namespace

using LogFile = InWorkingDirectory;

TEST_F(LogFile, ConstructionReplacesAnOldLogWithTheBannerAndDestructionAddsTheShutdownLines)
{
    writeFile("log.txt", bannerLines() + "an earlier run\n" + bannerLines());
    {
        Application app;
        EXPECT_EQ(readFile("log.txt"), bannerLines()) << "the banner is flushed as soon as it is written";
    }
    EXPECT_EQ(readFile("log.txt"), bannerLines() + shutdownLines());
}

TEST_F(LogFile, AStartedRunWritesEveryStepInOrderAndAMissingFontOneLinePerFont)
{
    struct Case {
        const char* label;
        const char* width;
        const char* height;
        bool font;
    };
    const Case cases[] = {
        {"font present", "800", "600", true},
        {"font missing", "1000", "400", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        writeFile("config.txt", std::string(c.width) + " " + c.height + "\ndata.csv\n");
        writeFile("data.csv", "a,b\n1,2\n");
        if (c.font) installFont();
        std::string sdlError;
        {
            Application app;
            ASSERT_TRUE(startUp(app));
            EXPECT_NE(app.screen, nullptr);
            EXPECT_EQ(app.columns.size(), 2u);
            for (TTF_Font* font : {app.uiFont, app.labelFont, app.readoutFont}) {
                EXPECT_EQ(font != nullptr, c.font) << "a missing font leaves its member null and the run goes on";
            }
            sdlError = SDL_GetError();
        }
        ASSERT_TRUE(c.font || !sdlError.empty()) << "a failed font leaves SDL's reason";
        EXPECT_EQ(readFile("log.txt"), startedRunLog(c.width, c.height, dataFileLines("data.csv", true),
                                                     c.font ? fontOpenedLine() : fontFailedLine(sdlError)));
    }
}

TEST_F(LogFile, FailedSdlInitLeavesSixLinesAndNothingElseStarted)
{
    writeFile("config.txt", "800 600\ndata.csv\n");
    writeFile("data.csv", "a,b\n1,2\n");
    installFont();
    const VideoDriver unknownDriver("no-such-driver");
    std::string sdlError;
    {
        Application app;
        ASSERT_FALSE(startUp(app));
        sdlError = SDL_GetError();
        EXPECT_EQ(app.screen, nullptr);
        EXPECT_EQ(app.uiFont, nullptr);
        EXPECT_TRUE(app.columns.empty()) << "the data is loaded only after the window is open";
        EXPECT_TRUE(app.axes.empty());
        EXPECT_EQ(app.allOfAnchor, 0.0) << "drag values are set only by a successful start-up";
        EXPECT_EQ(app.anyOfCurrent, 0.0);
        EXPECT_EQ(app.windowWidth, 800u) << "config.txt is read before SDL_Init";
    }
    ASSERT_FALSE(sdlError.empty());
    const std::string log = readFile("log.txt");
    EXPECT_EQ(log, failedInitLog(sdlError));
    EXPECT_EQ(lineCount(log), 6u);
}

TEST_F(LogFile, UnwritableLogChangesNothingElse)
{
    // A directory in the place of log.txt cannot be opened for writing, not even by root.
    ASSERT_TRUE(std::filesystem::create_directory("log.txt"));
    {
        const std::unique_ptr<Application> app = startViewer({"a,b\n1,2\n3,4\n"});
        EXPECT_NE(app->screen, nullptr);
        EXPECT_NE(app->uiFont, nullptr);
        ASSERT_EQ(app->columns.count("b"), 1u);
        EXPECT_EQ(app->columns.at("b").size(), 2u);
        EXPECT_EQ(app->allOfAnchor, -100.0);
    }
    EXPECT_TRUE(std::filesystem::is_directory("log.txt"));
    EXPECT_TRUE(std::filesystem::is_empty("log.txt"));
}

// SDL 1.2's pitch is 16-bit and its blitters (SDL2's under sdl12-compat too) find a row as y * pitch in a
// signed 32-bit int; at four bytes a pixel a window wider than 16383 or larger than 2^31 - 1 bytes has
// rows no blit reaches.
TEST(BlitReach, PitchAndLastByteMustFitTheBlittersArithmetic)
{
    struct Case {
        int width;
        int height;
        bool reachable;
    };
    const Case cases[] = {
        {1000, 400, true},
        {1, 1, true},
        // Without rows or columns there is nothing to reach, however large the other side.
        {0, 0, true},
        {0, 65535, true},
        {65535, 0, true},
        // 16383 * 4 = 65532 bytes a row fits 16 bits; 16384 * 4 = 65536 does not, even for one row.
        {16383, 1, true},
        {16384, 1, false},
        // 16383 * 4 * 32770 = 2147483640 bytes; a row more passes 2^31 - 1.
        {16383, 32770, true},
        {16383, 32771, false},
        // 8192 * 4 * 65535 = 2147450880: the widest window at the tallest 16-bit height just fits.
        {8192, 65535, true},
        // 10000 * 4 * 53687 = 2147480000 fits, a row more is 2147520000.
        {10000, 53687, true},
        {10000, 53688, false},
        {65535, 65535, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blitsCanAddress(c.width, c.height), c.reachable) << c.width << " x " << c.height;
    }
}

TEST_F(LogFile, AWindowNoBlitCanAddressFailsAtTheVideoModeStepWithItsOwnReason)
{
    // A pitch of 65536 bytes: refused before SDL would allocate the 64 KiB surface.
    writeFile("config.txt", "16384 1\ndata.csv\n");
    writeFile("data.csv", "a,b\n1,2\n");
    installFont();
    {
        Application app;
        ASSERT_FALSE(startUp(app));
        EXPECT_EQ(app.screen, nullptr);
        EXPECT_TRUE(app.columns.empty()) << "the data is loaded only after the window is open";
    }
    EXPECT_EQ(readFile("log.txt"), failedVideoModeLog("16384", "1", windowTooLargeReason()));
}
