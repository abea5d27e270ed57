// log_test - the exact bytes of log.txt: banner, start-up lines, font failures, a failed SDL_Init, shutdown

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fixture.h"
#include "render/plot.h"

namespace {

// One log line from its Slovak text, line end included.
std::string logLine(const std::string& utf8)
{
    return windows1250(utf8) + "\n";
}

std::string shutdownLines()
{
    return logLine("TTF_Quit: Uvoľňujem knižnice pre TTF fonty") + logLine("SDL_Quit: Uvoľňujem SDL");
}

std::string libraryLines()
{
    return logLine("SDL_Init: SDL bolo úspešne inicializované") +
           logLine("TTF_Init: Knižnice pre TTF fonty boli úspešne načítané");
}

std::string videoModeLine(const std::string& width, const std::string& height)
{
    return logLine("SDL_SetVideoMode: Rozlíšenie nastavené na " + width + " x " + height +
                   " pixelov, farebná hĺbka 32 bitov");
}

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

TEST_F(LogFile, NormalRunWritesEveryStepInOrder)
{
    writeFile("config.txt", "800 600\ndata.csv\n");
    writeFile("data.csv", "a,b\n1,2\n");
    installFont();
    {
        Application app;
        ASSERT_TRUE(startUp(app));
    }
    const std::string fontLine = logLine("TTF_OpenFont: TTF font tahoma.ttf bol úspešne načítaný");
    EXPECT_EQ(readFile("log.txt"), bannerLines() + libraryLines() + videoModeLine("800", "600") +
                                       "Data file \"data.csv\" opened = true\n"
                                       "Data succesfully loaded\n" +
                                       fontLine + fontLine + fontLine + shutdownLines());
}

TEST_F(LogFile, MissingFontGivesOneErrorLinePerFontAndTheRunGoesOn)
{
    writeFile("config.txt", "1000 400\ndata.csv\n");
    writeFile("data.csv", "a\n1\n");
    std::string sdlError;
    {
        Application app;
        ASSERT_TRUE(startUp(app));
        EXPECT_EQ(app.uiFont, nullptr);
        EXPECT_EQ(app.labelFont, nullptr);
        EXPECT_EQ(app.readoutFont, nullptr);
        EXPECT_NE(app.screen, nullptr);
        EXPECT_EQ(app.columns.size(), 1u);
        sdlError = SDL_GetError();
    }
    ASSERT_FALSE(sdlError.empty());
    const std::string failed = windows1250("!TTF_OpenFont: Nastala chyba pri načítavaní fontu tahoma.ttf: ") +
                               sdlError + "\n";
    EXPECT_EQ(readFile("log.txt"), bannerLines() + libraryLines() + videoModeLine("1000", "400") +
                                       "Data file \"data.csv\" opened = true\n"
                                       "Data succesfully loaded\n" +
                                       failed + failed + failed + shutdownLines());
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
    EXPECT_EQ(log, bannerLines() + windows1250("!SDL_Init: Nastala chyba pri inicializácii SDL: ") + sdlError +
                       "\n" + shutdownLines());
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

// SDL 1.2's pitch is 16-bit and its blitters (SDL2's under sdl12-compat too) find a row as y * pitch
// in a signed 32-bit int; at four bytes a pixel a window wider than 16383 or larger than 2^31 - 1
// bytes has rows no blit reaches. Such a size fails at the video-mode step, as one SDL refuses does.
TEST_F(LogFile, AWindowNoBlitCanAddressFailsAtTheVideoModeStep)
{
    struct Case {
        const char* size;
        bool opens;
    };
    const Case cases[] = {
        {"16383 100", true},
        {"16384 100", false},
        // 16383 * 4 * 32770 = 2147483640 bytes; a row more passes 2^31 - 1.
        {"16383 32770", true},
        {"16383 32771", false},
        {"65535 65535", false},
        // toInt of -5 is -25: 4294967271 as the unsigned size, 65511 at 16 bits.
        {"-5 -5", false},
    };
    installFont();
    writeFile("data.csv", "a,b\n1,2\n3,4\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        writeFile("config.txt", std::string(c.size) + "\ndata.csv\n");
        auto app = std::make_unique<Application>();
        ASSERT_EQ(startUp(*app), c.opens) << SDL_GetError();
        const std::string w = std::to_string(app->windowWidth);
        const std::string h = std::to_string(app->windowHeight);
        if (!c.opens) {
            EXPECT_EQ(app->screen, nullptr);
            app.reset();
            EXPECT_EQ(readFile("log.txt"), bannerLines() + libraryLines() +
                                               logLine("SDL_SetVideoMode: Nastala chyba pri nastavovaní rozlíšenia " +
                                                       w + "x" + h + ": Okno je príliš veľké pre SDL") +
                                               shutdownLines());
            continue;
        }
        ASSERT_NE(app->screen, nullptr);
        EXPECT_EQ(app->screen->w, static_cast<int>(app->screenRect.w));
        EXPECT_EQ(app->screen->h, static_cast<int>(app->screenRect.h));
        EXPECT_NE(readFile("log.txt").find(videoModeLine(w, h)), std::string::npos);
        // The frame reaches the last rows: the value labels at the axis bottom show.
        clearScreen(*app);
        drawPlot(*app);
        const int labelTop = static_cast<int>(axisBottom(*app));
        const int besideFirstAxis = static_cast<int>(2 * firstAxisX);
        bool lit = false;
        for (int y = std::max(labelTop, 0); y < app->screen->h && !lit; ++y) {
            for (int x = 0; x < besideFirstAxis && !lit; ++x) lit = pixelAt(app->screen, x, y).r != 0;
        }
        EXPECT_TRUE(lit) << "no label at the bottom; saved as " << saveSurface(app->screen, "bottom-label");
    }
}
