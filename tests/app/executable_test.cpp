// executable_test - the program's exit codes: 0 after a failed start-up, 1 after the user quit

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"

namespace {

const char* const unknownDriver = "no-such-driver";

// What SDL says when SDL_Init fails under the given video driver.
std::string sdlInitError(const char* driver)
{
    const VideoDriver video(driver);
    EXPECT_EQ(SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO), -1);
    const std::string error = SDL_GetError();
    SDL_Quit();
    return error;
}

// Runs the built viewer in the working directory; its exit code, or -1 when it did not exit normally.
int runExecutable(const char* driver)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        execl(VINDRASOLEK_EXECUTABLE, VINDRASOLEK_EXECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The log of a run with the default window, no data path and the font present.
std::string normalRunLog()
{
    return startedRunLog("1000", "400", dataFileLines("", false));
}

}  // namespace

using Executable = InWorkingDirectory;

TEST_F(Executable, FailedStartUpExitsWithZeroAndLeavesTheSixLineLog)
{
    const std::string error = sdlInitError(unknownDriver);
    ASSERT_FALSE(error.empty());
    installFont();
    writeFile("config.txt", "800 600\ndata.csv\n");
    writeFile("data.csv", "a\n1\n");
    EXPECT_EQ(runExecutable(unknownDriver), 0);
    EXPECT_EQ(readFile("log.txt"), failedInitLog(error));
}

TEST_F(Executable, RunReturnsZeroWhenStartUpFails)
{
    const VideoDriver video(unknownDriver);
    EXPECT_EQ(runViewer(), 0);
    EXPECT_EQ(readFile("log.txt").find("SDL_SetVideoMode"), std::string::npos);
}

TEST_F(Executable, RunReturnsOneWhenTheWindowIsClosedOrEscapeReleased)
{
    struct Case {
        const char* name;
        void (*push)();
    };
    const Case cases[] = {
        {"window closed", [] { pushQuit(); }},
        {"Escape released", [] { pushKey(SDL_KEYUP, SDLK_ESCAPE); }},
    };
    for (const Case& c : cases) {
        WorkingDirectory directory;
        installFont();
        // SDL's queue exists once video is initialised; start-up's own SDL_Init then finds it running.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        c.push();
        EXPECT_EQ(runViewer(), 1) << c.name;
        EXPECT_EQ(readFile("log.txt"), normalRunLog()) << c.name;
    }
}
