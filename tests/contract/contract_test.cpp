// contract_test - config.txt as the launcher writes it reads back as the viewer reads it, and the paths
// it cannot carry are the ones the launcher refuses

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "contract/contract.h"

// Four table-driven tests pin the text that carries the window size and the data path from the
// launcher to the viewer. The first writes it with configText and reads it back with
// parseConfigText, expecting the size and each byte of the path to survive. The next two look at a
// path alone: whether the text can carry it, and whether its bytes name a file in UTF-8. The last
// covers the byte-order mark in front of a text. The tests share no state, so a row can be added
// to one table without touching the others.
TEST(ConfigText, WhatTheLauncherWritesTheViewerReadsBack)
{
    struct Case {
        const char* label;
        std::uint32_t width;
        std::uint32_t height;
        std::string dataPath;
    };
    const Case cases[] = {
        {"the default window", 1000, 400, "/home/user/data.csv"},
        {"the smallest window", 1, 1, "/t.csv"},
        {"the widest and highest window", static_cast<std::uint32_t>(widestWindow),
         static_cast<std::uint32_t>(highestWindow), "/t.csv"},
        {"blanks in the path, leading and trailing", 800, 600, "/a dir/ lead and trail  "},
        {"a path of one blank", 800, 600, " "},
        {"tabs, commas and quotes", 800, 600, "/x\ty,\"z\".csv"},
        {"bytes that are not UTF-8, and a NUL", 800, 600, std::string("/\xFF\xFE\x80/a\0b.csv", 11)},
        {"Windows-1250 and UTF-8 letters", 800, 600, "/\xBE\xF2/\xC5\xBE.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The round trip holds only for paths that configCarriesPath accepts, so a row with a path
        // it refuses ends the test here.
        ASSERT_TRUE(configCarriesPath(c.dataPath));
        const ViewerConfig config = parseConfigText(configText(c.width, c.height, c.dataPath));
        EXPECT_TRUE(config.sized);
        EXPECT_EQ(config.width, c.width);
        EXPECT_EQ(config.height, c.height);
        EXPECT_EQ(config.dataPath, c.dataPath);
    }
}

// One CR or LF anywhere in the path is enough to refuse it, at the end as well as inside. The
// other control bytes tried, tab, 0x0B and 0x0C, pass, and so does an empty path.
TEST(ConfigText, APathWithALineBreakIsNotCarried)
{
    struct Case {
        std::string path;
        bool carried;
    };
    const Case cases[] = {
        {"/plain.csv", true},   {"", true},           {"/a\nb.csv", false}, {"/a.csv\n", false},
        {"/a.csv\r", false},    {"/a\rb.csv", false}, {"\r\n", false},      {"/a\tb\x0B\x0C.csv", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(configCarriesPath(c.path), c.carried) << "path of " << c.path.size() << " bytes";
    }
}

// True needs at least one byte above 127 and well-formed UTF-8 throughout. E2 82 AC is a lead byte
// with its two followers; in E2 82 C4 8D the lead byte meets C4 where its second follower belongs,
// so the path fails although C4 8D alone is a letter.
TEST(ConfigText, APathNamesItsFileInUtf8OnlyWhenItIsUtf8BeyondAscii)
{
    struct Case {
        const char* label;
        std::string path;
        bool utf8;
    };
    const Case cases[] = {
        {"ASCII alone names the same file in any encoding", "C:\\data\\t 1.csv", false},
        {"nothing", "", false},
        {"Slovak letters of two bytes", "Meranie \xC5\xBEiakov\\tabulka \xC4\x8D. 1.csv", true},
        {"a letter of three bytes, the euro sign", "\xE2\x82\xAC.csv", true},
        {"a letter of four bytes", "\xF0\x9F\x93\x8A.csv", true},
        {"the first and the last code points of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"
                                                              "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         true},
        {"a NUL among UTF-8 letters", std::string("\xC4\x8D\0x", 4), true},
        {"Windows-1250 letters", "\xE8\x9A\x9E\xBE.csv", false},
        {"a lead byte at the end", "a\xC4", false},
        {"a lead byte before ASCII", "\xC4x.csv", false},
        {"a follower alone", "\x8D.csv", false},
        {"an overlong form of two bytes", "\xC0\xAF", false},
        {"an overlong form of three bytes", "\xE0\x9F\xBF", false},
        {"an overlong form of four bytes", "\xF0\x8F\xBF\xBF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"the last code point below the surrogates", "\xED\x9F\xBF", true},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a lead byte no UTF-8 has", "\xF5\x80\x80\x80", false},
        {"a letter cut short before the next", "\xE2\x82\xC4\x8D", false},
        {"a byte-order mark", "\xEF\xBB\xBF" "a.csv", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathIsUtf8(c.path), c.utf8) << c.label;
    }
}

TEST(ConfigText, OnlyAByteOrderMarkAtTheStartIsDropped)
{
    struct Case {
        std::string bytes;
        std::string kept;
    };
    // The literals are split after the mark because a hex escape takes in each hex digit that
    // follows: \xBF1000 would be one escape.
    const Case cases[] = {
        {"\xEF\xBB\xBF" "1000 400\r\nt.csv\r\n", "1000 400\r\nt.csv\r\n"},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "1", "\xEF\xBB\xBF" "1"},
        {"1000 400\n\xEF\xBB\xBF" "t.csv", "1000 400\n\xEF\xBB\xBF" "t.csv"},
        {"\xEF\xBB" "1000", "\xEF\xBB" "1000"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withoutByteOrderMark(c.bytes), c.kept) << c.bytes.size() << " bytes";
    }
}
