// large_file_test - files larger than the loader's read buffer: lines across its ends, very long lines,
// pipes, pieces of any size, and no unused room left in the cell lists

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "expected_table.h"
#include "fixture.h"

namespace {

constexpr std::size_t mebibyte = std::size_t(1) << 20;

// Pseudo-random lines of 1 to 200 bytes: numbers, words, empty fields, CR LF and LF line ends.
std::string mixedLines(std::size_t bytes, std::uint64_t seed)
{
    const char* const pieces[] = {"12", "3.5", "0.25", "7e2", "x", "word", "", "99", "1", "red", "5", " 5"};
    std::string out;
    std::uint64_t state = seed;
    const auto next = [&state](std::uint64_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % bound;
    };
    while (out.size() < bytes) {
        const std::size_t fields = 1 + next(8);
        for (std::size_t f = 0; f < fields; ++f) {
            if (f > 0) out += ',';
            out += pieces[next(sizeof pieces / sizeof pieces[0])];
            if (next(4) == 0) out += std::to_string(next(100000));
        }
        out += next(3) == 0 ? "\r\n" : "\n";
    }
    return out;
}

class LargeFile : public InWorkingDirectory {};

}  // namespace

TEST_F(LargeFile, LoadsAsTheRulesWrittenOutDo)
{
    // A first numeric column that stays numeric, so the ranges of numbers are checked as well.
    const auto numericRows = [](std::size_t rows) {
        std::string out;
        for (std::size_t r = 0; r < rows; ++r) {
            out += std::to_string(r * 37 % 1000) + "." + std::to_string(r % 10) + ",x\n";
        }
        return out;
    };
    const std::string header = "n,a,b,c,d,e,f,g\n";
    const std::string mixed = mixedLines(3 * mebibyte, 7);
    // A CR LF whose two bytes lie on either side of the first mebibyte read.
    std::string straddling = header + numericRows(1000);
    straddling += std::string(mebibyte - 2 - straddling.size(), '7') + ",\r\n" + mixed;
    ASSERT_EQ(straddling.substr(mebibyte - 1, 2), "\r\n");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"mixed lines over several reads", header + mixed},
        {"numbers over several reads", header + numericRows(200000)},
        {"CR LF across the end of a read", straddling},
        {"a line longer than the read buffer", header + mixed.substr(0, 5000) + std::string(3 * mebibyte, 'q') +
                                                   "\n" + mixed.substr(0, 5000)},
        {"a header longer than the read buffer", std::string(2 * mebibyte, 'h') + ",b\n1,2\n"},
        {"last line without a line end keeps its CR", header + mixed + "5,6\r"},
        {"a file that ends with a line feed", header + mixed.substr(0, 200000) + "\n"},
        {"only a header, no line end", "a,b,c"},
        {"nothing at all", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application app;
        loadCsv(app, c.bytes);
        EXPECT_EQ(tableDifference(app, expectedTable(c.bytes)), "");
        EXPECT_EQ(readFile("log.txt"), bannerLines() + dataFileLines("data.csv", true));
    }
}

TEST_F(LargeFile, LoadsFromAPipeAsFromAFile)
{
    // A pipe cannot be wound back, so the loader reads it once without knowing its size beforehand.
    const std::string bytes = "n,a,b,c,d,e,f,g\n" + mixedLines(2 * mebibyte, 11);
    ASSERT_EQ(mkfifo("pipe.csv", 0600), 0);
    std::thread writer([&bytes] {
        std::ofstream out("pipe.csv", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    Application app;
    loadDataFile(app, "pipe.csv");
    writer.join();
    EXPECT_EQ(tableDifference(app, expectedTable(bytes)), "");
}

TEST_F(LargeFile, CellListsKeepNoMoreThanASixteenthUnused)
{
    std::string full = "a,b,c\n";
    for (int r = 0; r < 100000; ++r) full += std::to_string(r) + ",x" + std::to_string(r % 7) + ",2.5\n";
    std::string wideHeader;
    for (int i = 0; i < 1000; ++i) wideHeader += "h" + std::to_string(i) + ",";
    // Data lines with one field under a header of many: room for full lines would be wasted.
    std::string shortLines = wideHeader + "\n";
    for (int r = 0; r < 50000; ++r) shortLines += std::to_string(r) + "\n";
    std::string halfLines = "a,b\n";
    for (int r = 0; r < 100000; ++r) halfLines += r % 2 ? "1,2\n" : "1\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"full lines", full},
        {"one field per line", shortLines},
        {"every other line short", halfLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application app;
        loadCsv(app, c.bytes);
        for (const auto& [name, cells] : app.columns) {
            EXPECT_LE(cells.capacity() - cells.size(), cells.size() / 16)
                << "column " << name << ": " << cells.size() << " cells in room for " << cells.capacity();
        }
    }
}

TEST_F(LargeFile, AnyPiecesAndAnyFileSizeGiveTheSameTableInLeanLists)
{
    // Lines alike throughout, short lines after long ones and long after short: the size the lists are
    // given from the first data must neither lose cells nor leave much room unused when it was wrong.
    std::string longLines;
    for (int r = 0; longLines.size() < 2 * mebibyte; ++r) {
        longLines += std::to_string(r) + "," + std::string(60, 'w') + std::to_string(r % 9) + ",3.25,x,7\n";
    }
    std::string shortLines;
    for (int r = 0; r < 400000; ++r) shortLines += std::to_string(r % 10) + "\n";
    const std::string header = "n,a,b,c,d\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"lines alike", header + mixedLines(3 * mebibyte, 5)},
        {"short lines after long ones", header + longLines + shortLines},
        {"long lines after short ones", header + shortLines + longLines},
    };
    std::uint64_t state = 99;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExpectedTable expected = expectedTable(c.bytes);
        const std::size_t size = c.bytes.size();
        // No size, the right one, one too small and one too large, as a pipe or a file changed meanwhile gives.
        for (std::size_t fileBytes : {std::size_t(0), size, size / 3, size * 5}) {
            Application app;
            DataParser parser(app, fileBytes);
            for (std::size_t at = 0; at < size;) {
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                const std::size_t length = (state >> 33) % 70000;
                parser.feed(std::string_view(c.bytes).substr(at, length));
                at += length;
            }
            parser.finish();
            EXPECT_EQ(tableDifference(app, expected), "") << "file size given " << fileBytes;
            for (const auto& [name, cells] : app.columns) {
                EXPECT_LE(cells.capacity() - cells.size(), cells.size() / 16)
                    << "file size given " << fileBytes << ", column " << name << ": " << cells.size()
                    << " cells in room for " << cells.capacity();
            }
        }
    }
}
