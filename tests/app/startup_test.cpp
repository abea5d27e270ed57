// startup_test - config.txt's window size and data path, and what construction and start-up leave

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fixture.h"
#include "engine/text_library.h"
#include "platform/text_files.h"

namespace {

// The height of a line of text in the font, as the text drawing measures it; -1 when it cannot.
int lineHeight(TTF_Font* font)
{
    int width = 0;
    int height = 0;
    // TTF_SizeUTF8 returns 0 on success. The -1 cannot be mistaken for a real height, but two
    // failed measurements do compare equal.
    return TTF_SizeUTF8(font, "Ag", &width, &height) == 0 ? height : -1;
}

}  // namespace

// Each row goes through a whole start-up, and the size is then checked in four places: the window
// members, screenRect, the surface SDL gave and the line in the log.
TEST(StartUp, WindowSizeComesFromTheFirstConfigLine)
{
    struct Case {
        const char* config;  // null: no config.txt at all
        std::uint32_t width;
        std::uint32_t height;
        // The surface's own size differs from the configured one only in the last row, where 66336
        // - 65536 leaves 800.
        int surfaceWidth;
        int surfaceHeight;
    };
    // Only blanks separate fields, and runs of them count as one. A tab, a comma or an x leaves a
    // single field, so the defaults stay. In 8a0 the letter a is 97 - 48 = 49, which in the tens
    // place gives the 490.
    const Case cases[] = {
        {nullptr, 1000, 400, 1000, 400},
        {"800 600\ndata.csv\n", 800, 600, 800, 600},
        {"800  600\n", 800, 600, 800, 600},
        {" 800 600 \n", 800, 600, 800, 600},
        {"0800 0600\n", 800, 600, 800, 600},
        {"800 600\r\ndata.csv\r\n", 800, 600, 800, 600},
        {"640 480", 640, 480, 640, 480},
        // toInt does not validate: 8, a, 0 sums to 800 + 490 + 0.
        {"8a0 600\n", 1290, 600, 1290, 600},
        // Any other number of fields keeps the defaults.
        {"800x600\n", 1000, 400, 1000, 400},
        {"800,600\n", 1000, 400, 1000, 400},
        {"800 600 700\n", 1000, 400, 1000, 400},
        {"800\t600\n", 1000, 400, 1000, 400},
        {"800\n600\n", 1000, 400, 1000, 400},
        {"\n800 600\n", 1000, 400, 1000, 400},
        {"", 1000, 400, 1000, 400},
        // The window opens at the low 16 bits of the width; the member and the log keep it whole.
        {"66336 300\n", 66336, 300, 800, 300},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so the row without a file is told
        // apart first.
        const std::string label = c.config == nullptr ? "no config.txt" : "config.txt \"" + std::string(c.config) + "\"";
        // Declared before the Application so that it outlives it: the log is written at
        // construction and again at destruction, and both must happen in this case's own
        // directory.
        WorkingDirectory directory;
        // A null config leaves the file out, while an empty text creates an empty file; the two
        // are separate cases with the same outcome.
        if (c.config != nullptr) writeFile("config.txt", c.config);
        Application app;
        // Neither a font nor a data file is put in place here, and start-up must succeed all the
        // same.
        ASSERT_TRUE(startUp(app)) << label << ": " << SDL_GetError();
        EXPECT_EQ(app.windowWidth, c.width) << label;
        EXPECT_EQ(app.windowHeight, c.height) << label;
        EXPECT_EQ(app.screenRect.w, c.surfaceWidth) << label;
        EXPECT_EQ(app.screenRect.h, c.surfaceHeight) << label;
        ASSERT_NE(app.screen, nullptr) << label;
        EXPECT_EQ(app.screen->w, c.surfaceWidth) << label;
        EXPECT_EQ(app.screen->h, c.surfaceHeight) << label;
        // The log is read while app is still alive, so the line must have reached the file by now
        // and not only at shutdown. It carries the configured width, 66336 in the last row, not
        // the surface's 800.
        EXPECT_NE(readFile("log.txt").find(videoModeLine(c.width, c.height)), std::string::npos)
            << label << "\n" << readFile("log.txt");
    }
}

TEST(StartUp, SecondConfigLineIsTheWholeDataPath)
{
    struct Case {
        const char* config;    // null: no config.txt at all
        const char* dataFile;  // the file that exists besides config.txt
        const char* loggedPath;
        bool opened;
    };
    // In the first three rows data.csv exists but no second line names it. The logged path is then
    // empty and nothing is opened, so there is no default data path.
    const Case cases[] = {
        {nullptr, "data.csv", "", false},
        {"800 600\n", "data.csv", "", false},
        {"800 600", "data.csv", "", false},
        {"800 600\ndata.csv\n", "data.csv", "data.csv", true},
        {"800 600\r\ndata.csv\r\n", "data.csv", "data.csv", true},
        {"800 600\ndata.csv", "data.csv", "data.csv", true},
        {"800 600\ndata.csv\nother.csv\n", "data.csv", "data.csv", true},
        // Blanks belong to the path, trailing ones included.
        {"800 600\ndata.csv  \n", "data.csv  ", "data.csv  ", true},
        // Windows drops trailing blanks from file names: there that path names data.csv.
        {"800 600\ndata.csv  \n", "data.csv", "data.csv  ", fileNamesDropTrailingBlanks},
        {"800 600\n d.csv\n", " d.csv", " d.csv", true},
        {"800 600\nsub dir/d.csv\n", "sub dir/d.csv", "sub dir/d.csv", true},
        // A broken size line still leaves the path to line 2.
        {"800x600\ndata.csv\n", "data.csv", "data.csv", true},
    };
    for (const Case& c : cases) {
        const std::string label = c.config == nullptr ? "no config.txt" : "config.txt \"" + std::string(c.config) + "\"";
        WorkingDirectory directory;
        if (c.config != nullptr) writeFile("config.txt", c.config);
        const std::filesystem::path dataFile(c.dataFile);
        // Only the row with a subdirectory has a parent path; creating a file does not create the
        // directories above it.
        if (dataFile.has_parent_path()) std::filesystem::create_directories(dataFile.parent_path());
        writeFile(c.dataFile, "a\n1\n");
        Application app;
        // A data file that cannot be opened does not fail start-up. It shows only in the log and
        // in the missing column.
        ASSERT_TRUE(startUp(app)) << label;
        const std::string log = readFile("log.txt");
        EXPECT_NE(log.find(dataFileLines(c.loggedPath, c.opened)), std::string::npos) << label << "\n" << log;
        // The file written above has the single column a, so finding it proves that this very file
        // was read and not merely logged as opened.
        EXPECT_EQ(app.columns.count("a"), c.opened ? 1u : 0u) << label;
    }
}

// The same bytes are parsed once from memory and once through config.txt, against one set of
// expected values. No window is opened, so only the parsing is tested.
TEST(Config, ParsedFromMemoryAsReadFromConfigTxt)
{
    struct Case {
        const char* label;
        // A std::string rather than a C string, because one row holds a NUL byte in the middle.
        std::string bytes;
        std::uint32_t width;
        std::uint32_t height;
        std::string dataPath;
    };
    // For abc the digits are 49, 50 and 51, so toInt gives 4900 + 500 + 51 = 5451. The row with
    // the NUL passes its length, 9, since the constructor would otherwise stop after 12. Its first
    // field is read as 12 and its second as 5.
    const Case cases[] = {
        {"two lines", "800 600\ndata.csv\n", 800, 600, "data.csv"},
        {"CR LF line ends", "800 600\r\nd.csv\r\n", 800, 600, "d.csv"},
        // Only a carriage return before a line feed goes with it.
        {"a carriage return at the very end stays", "800 600\nd.csv\r", 800, 600, "d.csv\r"},
        {"two fields of letters are read digit by digit", "abc 400\n", 5451, 400, ""},
        {"lines after the second are ignored", "1 2\npath\nthird\nfourth", 1, 2, "path"},
        {"only one line", "640 480", 640, 480, ""},
        {"an empty first line", "\npath", 1000, 400, "path"},
        {"a NUL byte ends what toInt reads", std::string("12\0" "9 5\nx\n", 9), 12, 5, "x"},
        {"nothing", "", 1000, 400, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        Application parsed;
        // Starts non-empty so that the rows without a second line show that parseConfig clears the
        // path instead of leaving the old one.
        std::string parsedPath = "left from before";
        parseConfig(parsed, c.bytes, parsedPath);
        EXPECT_EQ(parsed.windowWidth, c.width);
        EXPECT_EQ(parsed.windowHeight, c.height);
        EXPECT_EQ(parsedPath, c.dataPath);

        writeFile("config.txt", c.bytes);
        // A fresh Application, so that a size set by the first pass cannot hide one that
        // readConfig failed to set.
        Application read;
        std::string readPath;
        readConfig(read, readPath);
        EXPECT_EQ(read.windowWidth, c.width);
        EXPECT_EQ(read.windowHeight, c.height);
        EXPECT_EQ(readPath, c.dataPath);
    }
}

TEST(Config, AByteOrderMarkBeforeTheSizeIsDroppedWhereEditorsWriteOne)
{
    // Notepad's UTF-8 with its mark and CR LF line ends, naming a table in UTF-8.
    const std::string path = "Meranie \xC5\xBEiakov\\tabulka \xC4\x8D. 1.csv";
    // The literal is split after the mark because a hex escape takes every hex digit that follows:
    // unsplit, the 800 would become part of the last escape.
    const std::string bytes = "\xEF\xBB\xBF" "800 600\r\n" + path + "\r\n";
    WorkingDirectory directory;
    writeFile("config.txt", bytes);
    Application app;
    std::string dataPath;
    readConfig(app, dataPath);
    // Holds on every platform, since the mark stands on the first line and the path on the second.
    // The path is only read here, never opened.
    EXPECT_EQ(dataPath, path);
    if (textFilesMayStartWithByteOrderMark) {
        EXPECT_EQ(app.windowWidth, 800u);
    } else {
        // Elsewhere the mark's bytes are read as digits, as every other byte of the first line is.
        EXPECT_EQ(app.windowWidth, static_cast<std::uint32_t>(toInt("\xEF\xBB\xBF" "800")));
        // Without this check the comparison above would also pass if toInt itself skipped the
        // mark.
        EXPECT_NE(app.windowWidth, 800u);
    }
    EXPECT_EQ(app.windowHeight, 600u);
}

TEST(Construction, SetsTheDefaultsBeforeStartUp)
{
    WorkingDirectory directory;
    const Application app;
    EXPECT_EQ(app.screen, nullptr);
    EXPECT_EQ(app.uiFont, nullptr);
    EXPECT_EQ(app.labelFont, nullptr);
    EXPECT_EQ(app.readoutFont, nullptr);
    EXPECT_EQ(app.windowWidth, 1000u);
    EXPECT_EQ(app.windowHeight, 400u);
    EXPECT_EQ(app.bitsPerPixel, 32);
    EXPECT_EQ(app.mouseX, 0u);
    EXPECT_EQ(app.mouseY, 0u);
    EXPECT_FALSE(app.leftButtonDown);
    EXPECT_FALSE(app.rightButtonDown);
    EXPECT_FALSE(app.ctrlDown);
    EXPECT_FALSE(app.altDown);
    EXPECT_EQ(app.activeAxis, -1);
    // The four drag values are zero until a successful start-up sets them to -100.
    EXPECT_EQ(app.allOfAnchor, 0.0);
    EXPECT_EQ(app.allOfCurrent, 0.0);
    EXPECT_EQ(app.anyOfAnchor, 0.0);
    EXPECT_EQ(app.anyOfCurrent, 0.0);
    EXPECT_TRUE(app.savedAxes.empty() && app.axes.empty() && app.flipped.empty() && app.allOfRanges.empty() &&
                app.anyOfRanges.empty() && app.columnRanges.empty() && app.columns.empty());
}

using StartedViewer = InWorkingDirectory;

TEST_F(StartedViewer, SetsPaletteDragValuesCaptionAndFonts)
{
    const std::unique_ptr<Application> app = startViewer({"a\n1\n"});

    struct Colour {
        const char* name;
        // A pointer to member lets one loop read each colour field by name.
        PaletteColour Application::*member;
        Uint8 r, g, b;
    };
    const Colour palette[] = {
        {"darkGreen", &Application::darkGreen, 70, 120, 70},
        {"paleGreen", &Application::paleGreen, 190, 240, 190},
        {"offWhite", &Application::offWhite, 250, 250, 250},
        {"midGray", &Application::midGray, 110, 110, 110},
        {"dimGray", &Application::dimGray, 100, 100, 100},
        {"paleRed", &Application::paleRed, 255, 201, 201},
        {"lightGray", &Application::lightGray, 240, 240, 240},
        {"nearBlack", &Application::nearBlack, 20, 20, 20},
        {"brightGreen", &Application::brightGreen, 0, 230, 0},
        {"skyBlue", &Application::skyBlue, 110, 200, 240},
    };
    for (const Colour& colour : palette) {
        // unique_ptr has no ->* operator, so app is dereferenced first; colour.member binds
        // tighter than .* and needs no parentheses.
        const SDL_Color actual = (*app).*colour.member;
        EXPECT_EQ(actual.r, colour.r) << colour.name;
        EXPECT_EQ(actual.g, colour.g) << colour.name;
        EXPECT_EQ(actual.b, colour.b) << colour.name;
    }

    EXPECT_EQ(app->allOfAnchor, -100.0);
    EXPECT_EQ(app->allOfCurrent, -100.0);
    EXPECT_EQ(app->anyOfAnchor, -100.0);
    EXPECT_EQ(app->anyOfCurrent, -100.0);
    EXPECT_EQ(app->activeAxis, -1);
    EXPECT_EQ(app->mouseX, 0u);
    EXPECT_EQ(app->mouseY, 0u);
    EXPECT_EQ(app->bitsPerPixel, 32);
    EXPECT_EQ(app->screenRect.x, 0);
    EXPECT_EQ(app->screenRect.y, 0);
    // The display surface belongs to SDL, and app must hold that same pointer rather than a copy.
    EXPECT_EQ(app->screen, SDL_GetVideoSurface());

    // SDL hands out pointers to its own strings, which the caller must not free.
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Vindrasolek");
    EXPECT_EQ(icon, nullptr);

    // The three fonts are opened separately, at 13, 11 and 13 points.
    ASSERT_NE(app->uiFont, nullptr);
    ASSERT_NE(app->labelFont, nullptr);
    ASSERT_NE(app->readoutFont, nullptr);
    // Both are 13 points, so their heights could not reveal one shared handle; the pointers can.
    EXPECT_NE(app->uiFont, app->readoutFont);
    // Reference fonts opened at known sizes give the expected heights, so no pixel counts that
    // depend on the font file are written into the test.
    TTF_Font* at13 = TTF_OpenFont("tahoma.ttf", 13);
    TTF_Font* at11 = TTF_OpenFont("tahoma.ttf", 11);
    ASSERT_NE(at13, nullptr);
    ASSERT_NE(at11, nullptr);
    // If both sizes measured alike, or both measurements failed with -1, the three comparisons
    // below could not tell 13 points from 11.
    ASSERT_NE(lineHeight(at13), lineHeight(at11));
    EXPECT_EQ(lineHeight(app->uiFont), lineHeight(at13));
    EXPECT_EQ(lineHeight(app->labelFont), lineHeight(at11));
    EXPECT_EQ(lineHeight(app->readoutFont), lineHeight(at13));
    // These two were opened by the test and not by app, so the test closes them.
    TTF_CloseFont(at13);
    TTF_CloseFont(at11);
}
