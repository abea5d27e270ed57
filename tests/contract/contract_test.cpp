// contract_test - config.txt as the launcher writes it reads back as the viewer reads it, and the paths
// it cannot carry are the ones the launcher refuses

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "contract/contract.h"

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
        ASSERT_TRUE(configCarriesPath(c.dataPath));
        const ViewerConfig config = parseConfigText(configText(c.width, c.height, c.dataPath));
        EXPECT_TRUE(config.sized);
        EXPECT_EQ(config.width, c.width);
        EXPECT_EQ(config.height, c.height);
        EXPECT_EQ(config.dataPath, c.dataPath);
    }
}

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
