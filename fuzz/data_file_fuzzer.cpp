// data_file_fuzzer - arbitrary bytes as a data file through the real parser, whole and in pieces, against
// the table the loading rules give, worked out apart from the loader's own code (expected_table.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/application.h"
#include "expected_table.h"
#include "fuzz_support.h"

namespace {

// The containers as a freshly constructed Application holds them, as the parser expects.
void clearDataset(Application& app)
{
    app.savedAxes.clear();
    app.axes.clear();
    app.flipped.clear();
    app.allOfRanges.clear();
    app.anyOfRanges.clear();
    app.columnRanges.clear();
    app.columns.clear();
}

// The bytes in pieces of 0 to 16 bytes, cut where a sequence seeded by the bytes themselves says, and
// without a file size, so that the cell lists grow without knowing it.
void parseInPieces(Application& app, const std::string& bytes)
{
    std::uint32_t state = 2166136261u;
    for (char c : bytes) state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    DataParser parser(app, 0);
    std::size_t at = 0;
    while (at < bytes.size()) {
        state = state * 1664525u + 1013904223u;
        const std::size_t length = (state >> 24) % 17;
        parser.feed(std::string_view(bytes).substr(at, length));
        at += length;
    }
    parser.finish();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const ExpectedTable expected = expectedTable(bytes);
    Application& app = fuzzApplication();

    clearDataset(app);
    parseDataFile(app, bytes);
    const std::string whole = tableDifference(app, expected);
    require(whole.empty(), "the whole file at once: " + whole);

    clearDataset(app);
    parseInPieces(app, bytes);
    const std::string pieces = tableDifference(app, expected);
    require(pieces.empty(), "the file in pieces: " + pieces);
    return 0;
}
