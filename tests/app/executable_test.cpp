// executable_test - the program's exit codes (0 after a failed start-up, 1 after the user quit) and the files it writes

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"
#include "png_file.h"
#include "viewer_process.h"

namespace {

// SDL has no video driver of this name, so initialising video under it fails whether or not the
// machine has a display.
const char* const unknownDriver = "no-such-driver";

// What SDL says when SDL_Init fails under the given video driver.
std::string sdlInitError(const char* driver)
{
    const VideoDriver video(driver);
    EXPECT_EQ(SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO), -1);
    // Copied into a string before SDL_Quit, because SDL_GetError hands out a pointer into SDL's
    // own buffer rather than a text of the caller's.
    const std::string error = SDL_GetError();
    SDL_Quit();
    return error;
}

// Runs the built viewer in the working directory; its exit code, or -1 when it did not exit normally.
int runExecutable(const char* driver)
{
    // The child inherits the test's working directory, so the viewer finds the config, font and
    // data files laid out there and leaves its log there.
    const pid_t child = fork();
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        execl(VINDRASOLEK_EXECUTABLE, VINDRASOLEK_EXECUTABLE, static_cast<char*>(nullptr));
        // Reached when execl fails. _exit skips the exit handlers and buffered output copied from
        // the test process, and 127 matches neither exit code the tests expect of the viewer.
        _exit(127);
    }
    int status = 0;
    // A failed fork must not get as far as waitpid, where a pid of -1 means any child.
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    // A viewer killed by a signal gives -1, which cannot be taken for an exit code because those
    // run from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The log of a run with the default window and the font present; by default without a data path.
std::string normalRunLog(const std::string& dataLines = dataFileLines("", false))
{
    return startedRunLog("1000", "400", dataLines);
}

// The two ways a run ends normally, each as the event that asks for it.
struct NormalEnd {
    const char* name;
    void (*push)();
};
const NormalEnd normalEnds[] = {
    {"window closed", [] { pushQuit(); }},
    {"Escape released", [] { pushKey(SDL_KEYUP, SDLK_ESCAPE); }},
};

}  // namespace

using Executable = InWorkingDirectory;

TEST_F(Executable, FailedStartUpExitsWithZeroAndLeavesTheSixLineLog)
{
    // The expected log is built from the message SDL gives this process for the same driver, so
    // the test does not fix SDL's wording.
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
    // The log must stop short of the window: no line about SDL_SetVideoMode may appear once
    // SDL_Init has failed.
    EXPECT_EQ(readFile("log.txt").find("SDL_SetVideoMode"), std::string::npos);
}

TEST_F(Executable, RunReturnsOneWhenTheWindowIsClosedOrEscapeReleased)
{
    for (const NormalEnd& c : normalEnds) {
        // A fresh directory for each case keeps the first run's files out of the second's listing.
        WorkingDirectory directory;
        installFont();
        // SDL's queue exists once video is initialised; start-up's own SDL_Init then finds it running.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Without the two variables the run writes its log and nothing else.
        const ScopedVariable selection(selectionFileVariable, nullptr);
        const ScopedVariable picture(pictureFileVariable, nullptr);
        // The event is queued before the run because runViewer returns only after the viewer has
        // ended; this thread could not push it later.
        c.push();
        EXPECT_EQ(runViewer(), 1) << c.name;
        EXPECT_EQ(readFile("log.txt"), normalRunLog()) << c.name;
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename());
        EXPECT_EQ(names, (std::set<std::string>{"log.txt", "tahoma.ttf"})) << c.name;
    }
}

TEST_F(Executable, AfterANormalEndTheSelectionAndThePictureAreWrittenAndTheLogIsUnchanged)
{
    for (const NormalEnd& c : normalEnds) {
        SCOPED_TRACE(c.name);
        WorkingDirectory directory;
        installFont();
        writeFile("config.txt", "1000 400\ndata.csv\n");
        writeFile("data.csv", "a,b,c\n1,2,3\n4,5\n6,7,8\n");
        const ScopedVariable selection(selectionFileVariable, "selection.csv");
        const ScopedVariable picture(pictureFileVariable, "picture.png");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        c.push();
        EXPECT_EQ(runViewer(), 1);
        EXPECT_EQ(readFile("log.txt"), normalRunLog(dataFileLines("data.csv", true)));
        // The row 4,5 has no third cell, so column c holds just 3 and 8. The expected file fills
        // each column from the top: 8 lands in the second row and the third ends with an empty
        // cell, "6,7,".
        EXPECT_EQ(readFile("selection.csv"), "a,b,c\n1,2,3\n4,5,8\n6,7,\n");
        const DecodedPng png = decodePng(readFile("picture.png"));
        ASSERT_TRUE(png.ok) << png.failure;
        EXPECT_EQ(png.width, 1000u);
        EXPECT_EQ(png.height, 400u);
    }
}

TEST_F(Executable, AFailedStartUpWritesNeitherFile)
{
    // Both variables are set, so the missing files come from the failed start-up and not from
    // nothing having been asked for.
    const ScopedVariable selection(selectionFileVariable, "selection.csv");
    const ScopedVariable picture(pictureFileVariable, "picture.png");
    const VideoDriver video(unknownDriver);
    EXPECT_EQ(runViewer(), 0);
    EXPECT_FALSE(std::filesystem::exists("selection.csv"));
    EXPECT_FALSE(std::filesystem::exists("picture.png"));
}

TEST_F(Executable, TheBuiltViewerWritesWhatItCanAndSaysOneLinePerFileItCannot)
{
    enum class Folder { Here, Missing, NotWritable };
    struct Case {
        const char* label;
        Folder selectionFolder;
        Folder pictureFolder;
    };
    const Case cases[] = {
        {"both written", Folder::Here, Folder::Here},
        {"the selection's folder is missing", Folder::Missing, Folder::Here},
        {"the picture's folder is not writable", Folder::Here, Folder::NotWritable},
        {"neither folder can take a file", Folder::NotWritable, Folder::Missing},
    };
    // Gives the bare name for Here, or puts it under a folder: missing/ is not created by the
    // test, locked/ exists without write permission.
    const auto pathIn = [](Folder folder, const std::string& name) {
        switch (folder) {
        case Folder::Missing: return "missing/" + name;
        case Folder::NotWritable: return "locked/" + name;
        case Folder::Here: break;
        }
        return name;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        installFont();
        writeFile("config.txt", "1000 400\ndata.csv\n");
        writeFile("data.csv", "a,b\n1,2\n3,4\n");
        ASSERT_TRUE(std::filesystem::create_directory("locked"));
        ASSERT_EQ(chmod("locked", 0555), 0);
        // As root the viewer runs as nobody, for whom the folder's mode counts; it must reach the rest.
        ASSERT_EQ(chmod(directory.path().c_str(), 0777), 0);
        const std::string selectionPath = pathIn(c.selectionFolder, "selection.csv");
        const std::string picturePath = pathIn(c.pictureFolder, "picture.png");
        const ProcessEnd end = runViewerProcess(
            true, {{selectionFileVariable, selectionPath}, {pictureFileVariable, picturePath}});
        const std::string errors = readFile(stderrFile);
        // A file that cannot be written does not change the exit code, which tells how the run
        // ended, so all four cases expect 1.
        ASSERT_EQ(end.exitCode, 1) << end.how << "\n" << errors;
        EXPECT_EQ(readFile("log.txt"), normalRunLog(dataFileLines("data.csv", true)));

        std::size_t failures = 0;
        const struct {
            const char* variable;
            Folder folder;
            const std::string& path;
        } files[] = {{selectionFileVariable, c.selectionFolder, selectionPath},
                     {pictureFileVariable, c.pictureFolder, picturePath}};
        for (const auto& file : files) {
            SCOPED_TRACE(file.variable);
            if (file.folder == Folder::Here) {
                EXPECT_TRUE(std::filesystem::is_regular_file(file.path));
                continue;
            }
            ++failures;
            EXPECT_FALSE(std::filesystem::exists(file.path));
            EXPECT_NE(errors.find(std::string("vindrasolek: the file ") + file.variable + " names was not written: "),
                      std::string::npos)
                << errors;
        }
        std::size_t lines = 0;
        for (char ch : errors) lines += ch == '\n' ? 1 : 0;
        // Equality catches a missing message as well as an extra one: the last case expects two
        // lines, the first none.
        EXPECT_EQ(lines, failures) << errors;
        // The check of the final path above would miss a temporary file left under another name.
        EXPECT_TRUE(std::filesystem::is_empty("locked"));
        if (c.selectionFolder == Folder::Here) {
            // Nothing is marked in this run, so the selection is the whole of data.csv.
            EXPECT_EQ(readFile(selectionPath), "a,b\n1,2\n3,4\n");
        }
        if (c.pictureFolder == Folder::Here) {
            const DecodedPng png = decodePng(readFile(picturePath));
            EXPECT_TRUE(png.ok) << png.failure;
            EXPECT_EQ(png.width, 1000u);
            EXPECT_EQ(png.height, 400u);
        }
    }
}
