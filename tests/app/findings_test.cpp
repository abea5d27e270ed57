// findings_test - the selection and the picture after a normal end: files written whole or not at all,
// never through a link, from the state after the last event, with the log left as it was

#include <SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>

#include "fixture.h"
#include "pixels.h"
#include "png_file.h"
#include "ui/interaction.h"

namespace {

namespace fs = std::filesystem;

// Every path under the working directory, folders included.
std::set<std::string> treeOfWorkingDirectory()
{
    std::set<std::string> paths;
    std::error_code error;
    // A failure to open the folder goes into error and yields an empty walk instead of an
    // exception. Entries come out as "./out.csv", and links are listed by their own name without
    // being followed.
    for (const auto& entry : fs::recursive_directory_iterator(".", error)) paths.insert(entry.path().string());
    return paths;
}

bool isRegularFileNotLink(const std::string& path)
{
    // lstat looks at the path itself; stat would follow a link and report its target as the
    // regular file.
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::size_t lineCount(const std::string& text)
{
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

class Findings : public InWorkingDirectory {};

}  // namespace

TEST_F(Findings, WholeFileIsWrittenBesideItsPathAndRenamedOverItNeverThroughALink)
{
    enum class Before { Nothing, OldFile, Folder, LinkToFile, DanglingLink, PathIsFolder, FolderIsFile };
    struct Case {
        const char* label;
        Before before;
        const char* path;
        std::string bytes;
        int error;  // 0 when the write succeeds
    };
    // The length is given because the bytes hold a zero: without it the string would stop after
    // five bytes, at the \0, and the test would not show that bytes past a zero are written.
    const std::string bytes("a,b\n\xFF\0x\n", 8);
    const Case cases[] = {
        {"a new file", Before::Nothing, "out.csv", bytes, 0},
        {"an old, longer file is replaced", Before::OldFile, "out.csv", "new\n", 0},
        {"no bytes: an empty file", Before::OldFile, "out.csv", "", 0},
        {"a file in a folder", Before::Folder, "sub/out.csv", bytes, 0},
        {"a link at the path is replaced; its target stays", Before::LinkToFile, "out.csv", bytes, 0},
        {"a dangling link is replaced, its target never made", Before::DanglingLink, "out.csv", bytes, 0},
        {"a missing folder", Before::Nothing, "missing/out.csv", bytes, ENOENT},
        {"a folder in the path's place", Before::PathIsFolder, "out.csv", bytes, EISDIR},
        {"a file in the folder's place", Before::FolderIsFile, "plain/out.csv", bytes, ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        switch (c.before) {
        case Before::Nothing: break;
        case Before::OldFile: writeFile("out.csv", "old text, longer than the new\n"); break;
        case Before::Folder: ASSERT_TRUE(fs::create_directory("sub")); break;
        case Before::LinkToFile:
            writeFile("target.txt", "kept\n");
            fs::create_symlink("target.txt", "out.csv");
            break;
        case Before::DanglingLink: fs::create_symlink("nowhere.txt", "out.csv"); break;
        case Before::PathIsFolder: ASSERT_TRUE(fs::create_directory("out.csv")); break;
        case Before::FolderIsFile: writeFile("plain", "a file\n"); break;
        }
        // Taken after the set-up and before the write, so a later difference is the write's doing.
        const std::set<std::string> tree = treeOfWorkingDirectory();
        std::string failure;
        const bool written = writeWholeFile(c.path, c.bytes, failure);
        if (c.error == 0) {
            ASSERT_TRUE(written) << failure;
            EXPECT_TRUE(isRegularFileNotLink(c.path));
            EXPECT_EQ(readFile(c.path), c.bytes);
            std::set<std::string> expected = tree;
            // For a new file this adds one path; where out.csv already stood, as a file or a link,
            // the insert changes nothing and the tree must hold the same names as before.
            expected.insert(std::string("./") + c.path);
            EXPECT_EQ(treeOfWorkingDirectory(), expected) << "a temporary file was left behind";
        } else {
            EXPECT_FALSE(written);
            EXPECT_EQ(failure, std::strerror(c.error));
            // A failure may come as late as the rename, as with a folder in the path's place, so a
            // temporary file made by then has to be gone again.
            EXPECT_EQ(treeOfWorkingDirectory(), tree);
        }
        if (c.before == Before::LinkToFile) {
            // Shows that the bytes did not pass through the link before it was replaced.
            EXPECT_EQ(readFile("target.txt"), "kept\n");
        } else if (c.before == Before::DanglingLink) {
            EXPECT_FALSE(fs::exists("nowhere.txt"));
        } else if (c.before == Before::PathIsFolder) {
            // The tree compares names alone, so a file in the folder's place would have passed
            // above.
            EXPECT_TRUE(fs::is_directory("out.csv"));
        }
    }
}

TEST_F(Findings, NothingIsWrittenWhenTheVariablesAreUnsetOrEmpty)
{
    const char* values[] = {nullptr, ""};
    for (const char* value : values) {
        SCOPED_TRACE(value == nullptr ? "unset" : "empty");
        WorkingDirectory directory;
        const ScopedVariable selection(selectionFileVariable, value);
        const ScopedVariable picture(pictureFileVariable, value);
        auto app = startViewer({"a,b\n1,2\n"});
        const std::set<std::string> tree = treeOfWorkingDirectory();
        // Start-up writes log.txt itself, so the tree and the log are taken after it; the log's
        // text is compared too because the tree holds only names.
        const std::string log = readFile("log.txt");
        testing::internal::CaptureStderr();
        writeFindings(*app);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(treeOfWorkingDirectory(), tree);
        EXPECT_EQ(readFile("log.txt"), log);
    }
}

TEST_F(Findings, TheFilesShowTheStateAfterTheLastEventEvenInTheQuitsBatch)
{
    const std::string csv = "a,b,c\n1,10,x\n2,20,y\n3,30,x\n4,40,z\n";
    enum class LastBatch { CtrlDragReleased, LegendClicked };
    struct Case {
        const char* label;
        LastBatch last;
        // The expected selection.csv. Hiding axis c takes it out of the picture but not out of the
        // file, so the second case expects the whole table.
        std::string selection;
    };
    // The Ctrl drag runs along axis a from the row of 1.5 to the row of 3.5.
    const Case cases[] = {
        {"a Ctrl drag released together with Escape", LastBatch::CtrlDragReleased, "a,b,c\n2,20,y\n3,30,x\n"},
        {"a click hiding c together with the window's close", LastBatch::LegendClicked, csv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        const ScopedVariable selection(selectionFileVariable, "selection.csv");
        const ScopedVariable picture(pictureFileVariable, "picture.png");
        auto app = startViewer({csv});
        ASSERT_NE(app->screen, nullptr);
        EventPump pump = {app.get(), 0, 0};
        // An ASSERT inside the lambda leaves just the lambda: a poll that ends too early is
        // recorded as a failure, skips the drawing, and the test goes on.
        const auto frame = [&] {
            ASSERT_TRUE(pump.poll());
            drawFrame(*app);
        };
        const int x = static_cast<int>(shownAxes(*app).front().x);
        if (c.last == LastBatch::CtrlDragReleased) {
            warpMouse(x, rowOfValue(*app, "a", 1.5));
            frame();
            pushKey(SDL_KEYDOWN, SDLK_LCTRL);
            pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
            // The press is handled here, while the mouse still stands at 1.5; the move to 3.5
            // comes after. The range from 1.5 to 3.5 holds 2 and 3 but not 1 or 4, which gives the
            // two rows expected.
            frame();
            warpMouse(x, rowOfValue(*app, "a", 3.5));
            frame();
            // The button goes up while Ctrl is still down, so the gesture ends as a Ctrl drag, and
            // Escape comes last in the same batch.
            pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
            pushKey(SDL_KEYUP, SDLK_LCTRL);
            pushKey(SDL_KEYUP, SDLK_ESCAPE);
        } else {
            TextRect legendC = {0, 0, 0, 0};
            walkControlBar(*app, [&](const ControlBarItem& item, const TextRect& rect, SDL_Surface*) {
                if (item.kind == ControlBarItemKind::Legend && item.name == "c") legendC = rect;
            });
            // The rectangle stays all zero if no legend item for c is found, and the click would
            // then go to the window's corner instead.
            ASSERT_GT(legendC.w, 2);
            warpMouse(static_cast<int>(legendC.x) + legendC.w / 2, static_cast<int>(legendC.y) + legendC.h / 2);
            frame();
            pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
            pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
            pushQuit();
        }
        // Three shown axes were drawn last; the state now may have two.
        const int middleAxisX = static_cast<int>(shownAxes(*app).at(1).x);
        // The false return is the request to end. No frame is drawn after it, so the last one
        // drawn shows the state before this batch, and writeFindings has to draw again for the
        // picture to be right.
        ASSERT_FALSE(pump.poll());
        const std::string log = readFile("log.txt");
        testing::internal::CaptureStderr();
        writeFindings(*app);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(readFile("log.txt"), log);
        EXPECT_EQ(readFile("selection.csv"), c.selection);

        const DecodedPng png = decodePng(readFile("picture.png"));
        ASSERT_TRUE(png.ok) << png.failure;
        EXPECT_EQ(png.width, app->windowWidth);
        EXPECT_EQ(png.height, app->windowHeight);
        const auto pictureAt = [&](int px, int py) {
            // Three bytes per pixel, row after row without padding: in a picture 1000 wide, pixel
            // (2, 1) starts at (1 * 1000 + 2) * 3 = 3006.
            const std::size_t at = (static_cast<std::size_t>(py) * png.width + static_cast<std::size_t>(px)) * 3;
            return SDL_Color{png.pixels.rgb[at], png.pixels.rgb[at + 1], png.pixels.rgb[at + 2], 0};
        };
        const int midRow = static_cast<int>(app->windowHeight) / 2;
        const bool threeAxes = c.last == LastBatch::CtrlDragReleased;
        EXPECT_EQ(shownAxisCount(*app), threeAxes ? 3 : 2);
        // With c hidden the two axes left stand elsewhere, so dark green at the old middle would
        // mean the picture came from the last drawn frame.
        EXPECT_EQ(sameColour(pictureAt(middleAxisX, midRow), app->darkGreen), threeAxes)
            << describe(pictureAt(middleAxisX, midRow));
        const int lastAxisX = static_cast<int>(shownAxes(*app).back().x);
        // A blank picture would pass the check above in the click case; this one needs an axis
        // that is really there.
        EXPECT_TRUE(sameColour(pictureAt(lastAxisX, midRow), app->darkGreen)) << describe(pictureAt(lastAxisX, midRow));
    }
}

TEST_F(Findings, AFileThatCannotBeWrittenLeavesNothingAndOneLineOnStderr)
{
    const ScopedVariable selection(selectionFileVariable, "missing/selection.csv");
    const ScopedVariable picture(pictureFileVariable, "missing/picture.png");
    auto app = startViewer({"a,b\n1,2\n"});
    const std::set<std::string> tree = treeOfWorkingDirectory();
    const std::string log = readFile("log.txt");
    testing::internal::CaptureStderr();
    writeFindings(*app);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Both paths lie in the missing folder: the selection's failure must not keep the picture from
    // being tried and reported.
    EXPECT_EQ(lineCount(errors), 2u) << errors;
    const std::string reason = std::strerror(ENOENT);
    EXPECT_NE(errors.find(std::string(selectionFileVariable) + " names was not written: " + reason + "\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find(std::string(pictureFileVariable) + " names was not written: " + reason + "\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(treeOfWorkingDirectory(), tree);
    EXPECT_EQ(readFile("log.txt"), log);
}
