// whole_file_test - what every system's writeWholeFile gives: the bytes in place under the path, an old
// file replaced, and on failure the system's reason with nothing left behind

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "fixture.h"

namespace {

// The names in the working directory and in its folder sub.
std::set<std::string> namesHere()
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(".", error)) {
        names.insert(entry.path().lexically_relative(".").generic_string());
    }
    return names;
}

}  // namespace

TEST(WholeFile, TheBytesReplaceWhatStoodAtThePathAndNothingElseIsLeft)
{
    const std::string bytes("a,b\r\n\xFF\0\x1A" "x\n", 10);
    struct Case {
        const char* label;
        const char* old;  // the file at the path before; null for none
        const char* path;
        std::string bytes;
    };
    const Case cases[] = {
        {"a new file", nullptr, "out.csv", bytes},
        {"an old, longer file is replaced", "old text, longer than the new\n", "out.csv", "new\n"},
        {"no bytes: an empty file", "old\n", "out.csv", ""},
        {"a file in a folder", nullptr, "sub/out.csv", bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        std::filesystem::create_directory("sub");
        if (c.old != nullptr) writeFile(c.path, c.old);
        std::set<std::string> expected = namesHere();
        expected.insert(c.path);
        std::string failure;
        ASSERT_TRUE(writeWholeFile(c.path, c.bytes, failure)) << failure;
        EXPECT_EQ(readFile(c.path), c.bytes);
        EXPECT_EQ(namesHere(), expected) << "a temporary file was left behind";
    }
}

TEST(WholeFile, AMissingFolderGivesTheSystemsReasonAndLeavesNothing)
{
    WorkingDirectory directory;
    const std::set<std::string> before = namesHere();
    std::string failure;
    EXPECT_FALSE(writeWholeFile("missing/out.csv", "bytes\n", failure));
    EXPECT_EQ(failure, std::strerror(ENOENT));
    EXPECT_EQ(namesHere(), before);
}
