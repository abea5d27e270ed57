// loader_test - what loadDataFile makes of small data files: columns, axes, types, codes, ranges, log lines

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>

#include "fixture.h"

namespace {

// Loads small data files and compares what the Application then holds with tables written out by
// hand. describe turns axes, cells and ranges into one text, so a case is just a file and its
// expected rendering, while expectLoadInvariants checks what must hold whatever the file held.
// Further tests follow the log lines, the ways a file name can be encoded, very long lines and a
// column of many categories. Paths and log.txt are relative to the current directory, so each test
// sets up its working directory before it makes an Application.
constexpr double largestDouble = std::numeric_limits<double>::max();

std::string number(double value)
{
    // The range of a column without cells has this value as its minimum, and the word keeps such
    // expected tables readable: [max 0].
    if (value == largestDouble) return "max";
    char buffer[64];
    // Without a format, to_chars gives the shortest text that reads back as the same double, so
    // 1000.0 becomes 1000 and 2.5 stays 2.5. That fits well within 64 bytes.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no closing NUL, so the end of the text has to come from result.ptr.
    return std::string(buffer, result.ptr);
}

// A byte string in double quotes, with line ends, quotes and bytes above 127 escaped.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // Plain char may be signed: 0xC3 would then be -61, count as below 32 and print as
        // FFFFFFC3 instead of C3.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 32 || byte >= 127) {
            char hex[8];
            // Two digits at all times, so 0x1A gives \x1A. With the closing NUL that is five
            // bytes, within the eight of the buffer.
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The loaded table, one line for the axes and one per column in map order:
// name [min max] "text"=value ...
std::string describe(const Application& app)
{
    std::string out = "axes";
    // Axes keep the header's order and its repeats, while a repeated name has just one column line
    // below.
    for (const AxisSlot& slot : app.axes) out += " " + quoted(slot.name);
    out += "\n";
    for (const auto& [name, cells] : app.columns) {
        out += quoted(name);
        // Looked up with find, so a column without a range prints no brackets and shows as a
        // difference in the text, where at would throw.
        const auto range = app.columnRanges.find(name);
        if (range != app.columnRanges.end()) {
            out += " [" + number(range->second.min) + " " + number(range->second.max) + "]";
        }
        for (const Cell& cell : cells) out += " " + quoted(cell.text) + "=" + number(cell.value);
        out += "\n";
    }
    return out;
}

// What every load leaves, whatever the file held.
void expectLoadInvariants(const Application& app)
{
    // A set, because a repeated header name gives two axes but one key in each map: the header
    // a,b,a has three axes and two keys.
    std::set<std::string> headerNames;
    for (const AxisSlot& slot : app.axes) {
        headerNames.insert(slot.name);
        EXPECT_TRUE(slot.visible) << slot.name;
        EXPECT_FALSE(slot.name.empty());
    }
    // The loop below indexes savedAxes by the size of axes, so unequal sizes must stop here.
    // ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(app.savedAxes.size(), app.axes.size());
    for (std::size_t i = 0; i < app.axes.size(); ++i) {
        EXPECT_EQ(app.savedAxes[i].name, app.axes[i].name);
        EXPECT_TRUE(app.savedAxes[i].visible);
    }
    // A generic lambda, since the maps hold different value types and only their keys matter here.
    const auto keysOf = [](const auto& map) {
        std::set<std::string> keys;
        for (const auto& entry : map) keys.insert(entry.first);
        return keys;
    };
    // Equal sets catch both a header name without an entry and an entry that no header name
    // accounts for.
    EXPECT_EQ(keysOf(app.columns), headerNames);
    EXPECT_EQ(keysOf(app.flipped), headerNames);
    EXPECT_EQ(keysOf(app.allOfRanges), headerNames);
    EXPECT_EQ(keysOf(app.anyOfRanges), headerNames);
    EXPECT_EQ(keysOf(app.columnRanges), headerNames);
    for (const auto& [name, flag] : app.flipped) EXPECT_FALSE(flag) << name;
    for (const auto& [name, ranges] : app.allOfRanges) EXPECT_TRUE(ranges.empty()) << name;
    for (const auto& [name, ranges] : app.anyOfRanges) EXPECT_TRUE(ranges.empty()) << name;
    for (const auto& [name, cells] : app.columns) {
        for (const Cell& cell : cells) {
            // No cell may be negative or infinite: a text with a minus sign in front turns its
            // column categorical, codes count up from 0, and a number too large for a double
            // becomes the largest one.
            EXPECT_TRUE(std::isfinite(cell.value) && cell.value >= 0.0)
                << name << " " << quoted(cell.text) << " = " << cell.value;
        }
    }
}

}  // namespace

// A column is numeric when each of its cells starts with a digit; one other cell turns the whole
// column into codes, given from 0 by first appearance. So 10, 2, x, 2 become 0, 1, 2, 1, and the
// 10 no longer counts as ten. The range in brackets is taken over these final values.
TEST(Loader, TurnsSmallFilesIntoColumns)
{
    struct Case {
        const char* name;
        std::string file;
        std::string table;
    };
    // Shared by the rows that differ only in line ends, empty lines or a line of commas, which
    // shows that none of these changes the table.
    const std::string kindSize =
        "axes \"kind\" \"size\"\n"
        "\"kind\" [0 1] \"x\"=0 \"y\"=1 \"x\"=0\n"
        "\"size\" [25 41] \"30\"=30 \"25\"=25 \"41\"=41\n";
    const Case cases[] = {
        {"LF line ends", "kind,size\nx,30\ny,25\nx,41\n", kindSize},
        {"no final line end", "kind,size\nx,30\ny,25\nx,41", kindSize},
        {"CR LF line ends", "kind,size\r\nx,30\r\ny,25\r\nx,41\r\n", kindSize},
        {"CR LF, no final line end", "kind,size\r\nx,30\r\ny,25\r\nx,41", kindSize},
        // Read as bytes on every system: Windows' text mode would end the file at the Ctrl-Z.
        {"a Ctrl-Z byte is a field's byte", "kind,size\nx,30\ny\x1A,25\nx,41\n",
         "axes \"kind\" \"size\"\n"
         "\"kind\" [0 1] \"x\"=0 \"y\\x1A\"=1 \"x\"=0\n"
         "\"size\" [25 41] \"30\"=30 \"25\"=25 \"41\"=41\n"},
        {"empty lines between records", "kind,size\nx,30\n\ny,25\n\n\nx,41\n\n", kindSize},
        {"a line of commas only", "kind,size\nx,30\n,,,\ny,25\nx,41\n", kindSize},
        {"header order is axis order, maps are in name order", "b,a,c\n1,x,2\n",
         "axes \"b\" \"a\" \"c\"\n"
         "\"a\" [0 0] \"x\"=0\n"
         "\"b\" [1 1] \"1\"=1\n"
         "\"c\" [2 2] \"2\"=2\n"},
        {"names compare byte-wise: case, prefixes, bytes above 127", "b\xC3\xA9,ba,b,B\n1,2,3,4\n",
         "axes \"b\\xC3\\xA9\" \"ba\" \"b\" \"B\"\n"
         "\"B\" [4 4] \"4\"=4\n"
         "\"b\" [3 3] \"3\"=3\n"
         "\"ba\" [2 2] \"2\"=2\n"
         "\"b\\xC3\\xA9\" [1 1] \"1\"=1\n"},
        {"an empty field leaves no gap", "p,q,s\n1,,3\n",
         "axes \"p\" \"q\" \"s\"\n"
         "\"p\" [1 1] \"1\"=1\n"
         "\"q\" [3 3] \"3\"=3\n"
         "\"s\" [max 0]\n"},
        {"a short line fills only the first columns", "a,b,c\n1,2,3\n4\n5,6,7\n",
         "axes \"a\" \"b\" \"c\"\n"
         "\"a\" [1 5] \"1\"=1 \"4\"=4 \"5\"=5\n"
         "\"b\" [2 6] \"2\"=2 \"6\"=6\n"
         "\"c\" [3 7] \"3\"=3 \"7\"=7\n"},
        {"a trailing comma adds nothing", "a,b,\n1,2,\n",
         "axes \"a\" \"b\"\n"
         "\"a\" [1 1] \"1\"=1\n"
         "\"b\" [2 2] \"2\"=2\n"},
        {"fields beyond the header are dropped", "a,b\n1,2,3,4\n5,6,x\n",
         "axes \"a\" \"b\"\n"
         "\"a\" [1 5] \"1\"=1 \"5\"=5\n"
         "\"b\" [2 6] \"2\"=2 \"6\"=6\n"},
        {"an empty header has no columns for any field", "\n1,2\nx\n", "axes\n"},
        {"a header of commas has no columns", ",,\n1,2\n", "axes\n"},
        {"codes follow first appearance, not numeric order", "v\n10\n2\nx\n2\n",
         "axes \"v\"\n"
         "\"v\" [0 2] \"10\"=0 \"2\"=1 \"x\"=2 \"2\"=1\n"},
        {"codes of repeated texts", "v\nb\na\nb\nc\na\n",
         "axes \"v\"\n"
         "\"v\" [0 2] \"b\"=0 \"a\"=1 \"b\"=0 \"c\"=2 \"a\"=1\n"},
        {"a minus sign makes the column categorical", "v\n3\n-5\n3\n",
         "axes \"v\"\n"
         "\"v\" [0 1] \"3\"=0 \"-5\"=1 \"3\"=0\n"},
        {"a leading space is part of the text", "v\n5\n 5\n5\n",
         "axes \"v\"\n"
         "\"v\" [0 1] \"5\"=0 \" 5\"=1 \"5\"=0\n"},
        {"10, 10.0 and 010 are three categories", "v\n10\n10.0\n010\nn\n10\n",
         "axes \"v\"\n"
         "\"v\" [0 3] \"10\"=0 \"10.0\"=1 \"010\"=2 \"n\"=3 \"10\"=0\n"},
        {"a point or a plus sign first is not a digit", "p,q\n.5,+1\n1,2\n",
         "axes \"p\" \"q\"\n"
         "\"p\" [0 1] \".5\"=0 \"1\"=1\n"
         "\"q\" [0 1] \"+1\"=0 \"2\"=1\n"},
        {"a byte above 127 first is not a digit", "v\n1\n\xC3\xA9\n",
         "axes \"v\"\n"
         "\"v\" [0 1] \"1\"=0 \"\\xC3\\xA9\"=1\n"},
        {"numbers are read from the start of the text", "v\n1e3\n2.5kg\n12:30\n007\n",
         "axes \"v\"\n"
         "\"v\" [2.5 1000] \"1e3\"=1000 \"2.5kg\"=2.5 \"12:30\"=12 \"007\"=7\n"},
        {"all values equal", "v\n7\n7.0\n",
         "axes \"v\"\n"
         "\"v\" [7 7] \"7\"=7 \"7.0\"=7\n"},
        {"all values zero", "v\n0\n0.0\n",
         "axes \"v\"\n"
         "\"v\" [0 0] \"0\"=0 \"0.0\"=0\n"},
        {"header only", "a,b\n",
         "axes \"a\" \"b\"\n"
         "\"a\" [max 0]\n"
         "\"b\" [max 0]\n"},
        {"header only, no line end", "a,b",
         "axes \"a\" \"b\"\n"
         "\"a\" [max 0]\n"
         "\"b\" [max 0]\n"},
        {"empty file", "", "axes\n"},
        {"a repeated header name gets both positions", "a,b,a\n1,2,3\n4,5,6\n7\n",
         "axes \"a\" \"b\" \"a\"\n"
         "\"a\" [1 7] \"1\"=1 \"3\"=3 \"4\"=4 \"6\"=6 \"7\"=7\n"
         "\"b\" [2 5] \"2\"=2 \"5\"=5\n"},
        {"spaces and case make different columns and categories", "x, x,X\nx, x,1\n x,x,2\n",
         "axes \"x\" \" x\" \"X\"\n"
         "\" x\" [0 1] \" x\"=0 \"x\"=1\n"
         "\"X\" [1 2] \"1\"=1 \"2\"=2\n"
         "\"x\" [0 1] \"x\"=0 \" x\"=1\n"},
        {"a carriage return not before a line feed is kept", "a,b\n1\r2,x\ry\n3,x\r",
         "axes \"a\" \"b\"\n"
         "\"a\" [1 3] \"1\\r2\"=1 \"3\"=3\n"
         "\"b\" [0 1] \"x\\ry\"=0 \"x\\r\"=1\n"},
        {"a byte-order mark belongs to the first name", "\xEF\xBB\xBF" "a,b\n1,2\n",
         "axes \"\\xEF\\xBB\\xBFa\" \"b\"\n"
         "\"b\" [2 2] \"2\"=2\n"
         "\"\\xEF\\xBB\\xBFa\" [1 1] \"1\"=1\n"},
        {"quotes are ordinary bytes", "\"a\",b\n\"1\",2\n",
         "axes \"\\\"a\\\"\" \"b\"\n"
         "\"\\\"a\\\"\" [0 0] \"\\\"1\\\"\"=0\n"
         "\"b\" [2 2] \"2\"=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory and a new Application for each row, so no file, log line or column of
        // one row can reach the next. The directory comes first because loadCsv and the log work
        // in the current one.
        WorkingDirectory directory;
        Application app;
        loadCsv(app, c.file);
        EXPECT_EQ(describe(app), c.table);
        expectLoadInvariants(app);
    }
}

TEST(Loader, LogsTheOpeningAndTheEndOfLoading)
{
    // What stands at the path before loading.
    enum class Made { File, Nothing, Directory, SymlinkLoop, FileAsFolder };
    struct Case {
        std::string path;
        Made made;
        std::string log;
    };
    // 5000 bytes are more than common file systems allow for one name, so opening fails because of
    // the length too, and the log must still show the path in full.
    const std::string longPath(5000, 'd');
    const Case cases[] = {
        {"data.csv", Made::File, "Data file \"data.csv\" opened = true\nData succesfully loaded\n"},
        {"missing.csv", Made::Nothing, "Data file \"missing.csv\" opened = false\n"},
        {"", Made::Nothing, "Data file \"\" opened = false\n"},
        {"with space .csv", Made::File, "Data file \"with space .csv\" opened = true\nData succesfully loaded\n"},
        // A directory opens as a stream on Linux but holds no lines: no data file, as on Windows.
        {"folder", Made::Directory, "Data file \"folder\" opened = false\n"},
        {"folder/", Made::Directory, "Data file \"folder/\" opened = false\n"},
        {"loop", Made::SymlinkLoop, "Data file \"loop\" opened = false\n"},
        {"data.csv/inner", Made::FileAsFolder, "Data file \"data.csv/inner\" opened = false\n"},
        {longPath, Made::Nothing, "Data file \"" + longPath + "\" opened = false\n"},
    };
    for (const Case& c : cases) {
        // Where the system or the account cannot make symbolic links the row is skipped, as there
        // would be nothing to load.
        if (c.made == Made::SymlinkLoop && !symbolicLinksCanBeMade) continue;
        WorkingDirectory directory;
        switch (c.made) {
        case Made::File: writeFile(c.path, "a\n1\n"); break;
        // The path under test is data.csv/inner, so data.csv must be an ordinary file for the
        // system to find a file where it needs a folder.
        case Made::FileAsFolder: writeFile("data.csv", "a\n1\n"); break;
        case Made::Directory: ASSERT_TRUE(std::filesystem::create_directory("folder")); break;
        // The link points to itself, so following it never reaches a file.
        case Made::SymlinkLoop: std::filesystem::create_symlink("loop", "loop"); break;
        case Made::Nothing: break;
        }
        Application app;
        loadDataFile(app, c.path);
        // Cut to 40 bytes so that the path of 5000 does not flood a failure message.
        SCOPED_TRACE("path \"" + c.path.substr(0, 40) + "\"");
        // The whole log is compared, so a load that fails must also leave out the closing line
        // about loaded data.
        EXPECT_EQ(readFile("log.txt"), bannerLines() + c.log);
        // Taken from the expected log, so a row states its outcome once. The files made here have
        // the single column a, hence one column or none.
        const bool opened = c.log.find("opened = true") != std::string::npos;
        EXPECT_EQ(app.columns.size(), opened ? 1u : 0u);
        if (!opened) {
            EXPECT_TRUE(app.axes.empty() && app.savedAxes.empty() && app.flipped.empty() &&
                        app.allOfRanges.empty() && app.anyOfRanges.empty() && app.columnRanges.empty())
                << "a file that cannot be opened leaves every container empty";
        }
    }
}

TEST(Loader, OpensNamesInUtf8AndInTheCodePage)
{
    // How the name is made: read as UTF-8 (as an editor saving UTF-8 names it), or as the bytes stand (the
    // ANSI code page on Windows).
    enum class Made { Utf8File, Utf8Folder, ByteFile };
    struct Case {
        const char* label;
        std::string path;
        Made made;
        bool opened;
    };
    // The letters beyond ASCII are pairs of bytes, C5 BE here and C4 8D in the file's name, so a
    // name read in another encoding would miss the folder or the file.
    const std::string folder = "Meranie \xC5\xBEiakov";
    const std::string table = folder + "/tabulka \xC4\x8D. 1.csv";
    const Case cases[] = {
        {"UTF-8 letters and blanks in the folder and the name", table, Made::Utf8File, true},
        {"a folder of UTF-8 letters is no data file", folder, Made::Utf8Folder, false},
        {"a missing file in a folder of UTF-8 letters", folder + "/missing.csv", Made::Utf8Folder, false},
        {"a byte above 127 that is no UTF-8", "tabu\xBEka.csv", Made::ByteFile, true},
        {"a UTF-8 lead byte without its follower", "\xC5 .csv", Made::ByteFile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        if (c.made == Made::ByteFile) {
            // The name goes out byte for byte, because these paths are not valid UTF-8 and cannot
            // be converted from it.
            writeFile(c.path, "a\n1\n");
        } else {
            // u8path reads the bytes as UTF-8 and gives the system's own form of the name: wide
            // characters on Windows, the same bytes on Linux.
            ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(folder)));
            // Written only where opening should succeed, so the row of the missing file finds its
            // folder but no file. The temporary stream closes at the end of this statement, which
            // puts the bytes in place before the load.
            if (c.opened) std::ofstream(std::filesystem::u8path(c.path), std::ios::binary) << "a\n1\n";
        }
        Application app;
        loadDataFile(app, c.path);
        // The log holds the path's bytes as they were given, whatever the system named the file by.
        EXPECT_EQ(readFile("log.txt"), bannerLines() + dataFileLines(c.path, c.opened));
        EXPECT_EQ(app.columns.size(), c.opened ? 1u : 0u);
    }
}

// Success in the log depends on the file being opened, not on rows or even columns being found in
// it.
TEST(Loader, EmptyAndHeaderOnlyFilesStillLogBothLines)
{
    for (const char* file : {"", "a,b\n"}) {
        SCOPED_TRACE("file \"" + std::string(file) + "\"");
        WorkingDirectory directory;
        Application app;
        loadCsv(app, file);
        EXPECT_EQ(readFile("log.txt"), bannerLines() + "Data file \"data.csv\" opened = true\nData succesfully loaded\n");
    }
}

using LoaderFile = InWorkingDirectory;

TEST_F(LoaderFile, LongLinesKeepEveryByteAndOnlyTheHeadersPositions)
{
    const std::string longText(200000, 'q');
    // A 5 followed by 100000 zeros, far above the largest double of about 1.8e308.
    const std::string longNumber = "5" + std::string(100000, '0');
    std::string wideLine = "1,2";
    // The line has 20002 fields under a header of two, so all but the leading 1 and 2 must be
    // dropped.
    for (int i = 0; i < 20000; ++i) wideLine += "," + std::to_string(i);
    Application app;
    loadCsv(app, "text,number\n" + longText + "," + longNumber + "\n" + wideLine + "\n");
    expectLoadInvariants(app);
    ASSERT_EQ(app.columns.size(), 2u);
    const CellList& text = app.columns.at("text");
    // The size is asserted before the cells are indexed, since a missing cell would otherwise be
    // read out of bounds.
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0].text, longText);
    // The long text starts with a letter, so the column is categorical and this is the code of its
    // first category, not a number read from the text.
    EXPECT_EQ(text[0].value, 0.0);
    EXPECT_EQ(text[1].text, "1");
    // The second code, which only happens to equal the text 1.
    EXPECT_EQ(text[1].value, 1.0);
    const CellList& numbers = app.columns.at("number");
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0].text, longNumber);
    EXPECT_EQ(numbers[0].value, largestDouble) << "a number too large for a double reads as the largest one";
    EXPECT_EQ(numbers[1].value, 2.0);
    EXPECT_EQ(app.columnRanges.at("number").max, largestDouble);
}

TEST_F(LoaderFile, CodesManyCategoriesInLinearTime)
{
    // A walk comparing every first occurrence with all later cells takes minutes here, past the test's
    // time limit.
    const int distinct = 300000;
    std::string file = "c\n";
    for (int i = 0; i < distinct; ++i) file += "t" + std::to_string(i) + "\n";
    // Repeats from the top down in steps of 1000: t299999, t298999 and so on to t999, which makes
    // 300 further cells. Reverse order makes sure that a code comes from the text and not from the
    // cell's position.
    for (int i = distinct - 1; i >= 0; i -= 1000) file += "t" + std::to_string(i) + "\n";
    Application app;
    loadCsv(app, file);
    const CellList& cells = app.columns.at("c");
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(distinct + distinct / 1000));
    // Text t followed by i first appears in cell i, so its code is i. ASSERT stops at the first
    // wrong one instead of reporting up to 300000.
    for (int i = 0; i < distinct; ++i) ASSERT_EQ(cells[i].value, i) << cells[i].text;
    for (std::size_t k = distinct; k < cells.size(); ++k) {
        // Without its t the text is the number of its first cell and so its code: t298999 must
        // have 298999 again.
        EXPECT_EQ(cells[k].value, std::stod(cells[k].text.substr(1))) << cells[k].text;
    }
    // Codes start at 0, so the highest is one less than the number of categories, and the repeats
    // must not raise it.
    EXPECT_EQ(app.columnRanges.at("c").max, distinct - 1);
}
