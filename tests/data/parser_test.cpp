// parser_test - the data file parser on bytes in memory: every way of cutting the bytes into pieces, and any
// file size given beforehand, gives the table the loading rules give

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expected_table.h"
#include "fixture.h"

namespace {

// The bytes in three pieces, cut at first and second (either piece may be empty).
void parseInThreePieces(Application& app, std::string_view bytes, std::size_t first, std::size_t second,
                        std::size_t fileBytes)
{
    DataParser parser(app, fileBytes);
    parser.feed(bytes.substr(0, first));
    parser.feed(bytes.substr(first, second - first));
    parser.feed(bytes.substr(second));
    parser.finish();
}

// Small files with something at every byte that a cut may split: line ends, carriage returns, commas,
// empty lines and fields, a missing last line end, repeated names.
const struct SmallFile {
    const char* name;
    std::string bytes;
} smallFiles[] = {
    {"CR LF line ends, no final line end", "kind,size\r\nx,30\r\ny,25\r\nx,41"},
    {"carriage returns not before a line feed are kept", "a,b\n1\r2,x\ry\n3,x\r"},
    {"a lone carriage return at the end", "a\r"},
    {"only line ends", "\r\n\r\n\n"},
    {"empty header, then records", "\n1,2\nx\n"},
    {"empty file", ""},
    {"header only, no line end", "a,bc"},
    {"header only, line end", "a,bc\n"},
    {"empty lines and fields", "p,q,s\n1,,3\n\n,,\n4,5\n\n"},
    {"a repeated header name", "a,b,a\n1,2,3\n4,5,6\n7\n"},
    {"numbers, one out of range", "v,w\n1e3,2.5kg\n12:30,1e999\n007,0x1A\n"},
    {"categories by first appearance", "c\nb\r\na\nb\n10\n"},
    {"fields beyond the header", "a\n1,2,3\n4\n"},
};

}  // namespace

TEST(DataParser, EveryCutIntoPiecesGivesTheTableOfTheRules)
{
    for (const SmallFile& file : smallFiles) {
        SCOPED_TRACE(file.name);
        const ExpectedTable expected = expectedTable(file.bytes);
        const std::size_t size = file.bytes.size();
        WorkingDirectory directory;
        {
            Application app;
            parseDataFile(app, file.bytes);
            EXPECT_EQ(tableDifference(app, expected), "") << "in one piece";
        }
        // Every pair of cuts, so every single cut, every empty piece and every piece between two cuts.
        Application app;
        for (std::size_t first = 0; first <= size; ++first) {
            for (std::size_t second = first; second <= size; ++second) {
                for (std::size_t fileBytes : {std::size_t(0), size}) {
                    clearDataset(app);
                    parseInThreePieces(app, file.bytes, first, second, fileBytes);
                    EXPECT_EQ(tableDifference(app, expected), "")
                        << "cut at " << first << " and " << second << ", file size given " << fileBytes;
                }
            }
        }
    }
}

TEST(DataParser, PiecesOfOneByteGiveTheTableOfTheRules)
{
    for (const SmallFile& file : smallFiles) {
        SCOPED_TRACE(file.name);
        WorkingDirectory directory;
        Application app;
        DataParser parser(app, file.bytes.size());
        for (char byte : file.bytes) parser.feed(std::string_view(&byte, 1));
        parser.finish();
        EXPECT_EQ(tableDifference(app, expectedTable(file.bytes)), "");
    }
}

using ParsedTable = InWorkingDirectory;

TEST_F(ParsedTable, ParsingWritesNoLogLineAndMatchesLoadingTheFile)
{
    const std::string bytes = "kind,size\r\nx,30\ny,25\r\n\nx,41\r";
    const ExpectedTable expected = expectedTable(bytes);
    {
        Application parsed;
        parseDataFile(parsed, bytes);
        EXPECT_EQ(tableDifference(parsed, expected), "");
        EXPECT_EQ(readFile("log.txt"), bannerLines()) << "the log lines are the reading step's";
    }
    Application loaded;
    loadCsv(loaded, bytes);
    EXPECT_EQ(tableDifference(loaded, expected), "");
    ASSERT_EQ(loaded.columns.at("size").size(), 3u);
    EXPECT_EQ(loaded.columns.at("size")[2].text, "41\r") << "the last line keeps a carriage return at its end";
}
