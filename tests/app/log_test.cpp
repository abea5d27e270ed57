// log_test - the exact bytes of log.txt: banner, start-up lines, font failures, a failed SDL_Init, shutdown

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fixture.h"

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
