// read_fault_test - a data file whose reads fail or whose file is cut short part-way: the loader keeps every
// byte read before, a partial last line as a line and a partial header as the header

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "fixture.h"

namespace {

std::string records(std::size_t count)
{
    std::string out;
    for (std::size_t r = 0; r < count; ++r) {
        out += (r % 3 ? "dog," : "cat,") + std::to_string(r * 7 % 100) + "." + std::to_string(r % 10) +
               (r % 2 ? ",1e3\r\n" : ",2.5kg\n");
    }
    return out;
}

}  // namespace

using ReadFault = InWorkingDirectory;

TEST_F(ReadFault, KeepsEveryByteReadBeforeTheFailure)
{
    // 17 bytes of header, then records of 13 to 16 bytes; reads of 16 bytes put piece ends at 16, 32, ...
    const std::string small = "kind,size,weight\n" + records(6);
    const std::string large = "kind,size,weight\n" + records(250000);
    ASSERT_GT(large.size(), std::size_t(3) << 20);
    const std::size_t crlf = small.find("\r\n");
    struct Case {
        const char* label;
        const std::string* bytes;
        std::size_t n;
        std::size_t piece;
    };
    const Case cases[] = {
        {"before the first byte: an empty header", &small, 0, 16},
        {"inside the header's first name", &small, 3, 16},
        {"inside the header, after a comma", &small, 5, 16},
        {"the header without its line feed, at a piece end", &small, 16, 16},
        {"the header with its line feed", &small, 17, 16},
        {"inside the first record", &small, 22, 16},
        {"at the second piece end", &small, 32, 16},
        {"just after a piece end", &small, 33, 16},
        {"between a carriage return and its line feed", &small, crlf + 1, 16},
        {"one byte short of the end", &small, small.size() - 1, 16},
        {"after the last byte", &small, small.size(), 16},
        {"100 bytes of a large file, in one read", &large, 100, 0},
        {"across the end of the first large read", &large, (std::size_t(1) << 20) + 1000, 0},
        {"two and a half of more than three mebibytes", &large, std::size_t(5) << 19, 0},
    };
    for (const char* mode : {"fail", "truncate"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.label + ", n = " + std::to_string(c.n));
            writeFile("data.csv", *c.bytes);
            writeFile("expected.csv", c.bytes->substr(0, c.n));
            const ChildEnd end = runChild({VINDRASOLEK_LOADER_CHILD, "data.csv", "expected.csv"},
                                          faultVariables(VINDRASOLEK_FAULT_SHIM, "data.csv", mode, c.n, c.piece));
            EXPECT_EQ(end.signal, 0);
            EXPECT_EQ(end.exitCode, 0) << end.out;
            // The loader's two lines follow the banner; shutdown's lines come after them.
            const std::string loaded = bannerLines() + "Data file \"data.csv\" opened = true\nData succesfully loaded\n";
            EXPECT_EQ(readFile("log.txt").substr(0, loaded.size()), loaded);
        }
    }
}
