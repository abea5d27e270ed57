// data_file_fuzzer - arbitrary bytes as a data file through the real parser, whole or in pieces, against
// the table the loading rules give, worked out apart from the loader's own code (expected_table.h), and
// through the launcher's table check in the same pieces, which must agree with the loader (check_agreement.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/application.h"
#include "expected_table.h"
#include "fuzz_support.h"

namespace {

// Hands the bytes to reader in pieces of 0 to 16 bytes, cut where a sequence seeded by state says.
template <typename Reader>
__attribute__((no_sanitize("coverage"))) void feedInPieces(Reader& reader, std::string_view bytes, std::uint32_t state)
{
    for (std::size_t at = 0; at < bytes.size();) {
        state = state * 1664525u + 1013904223u;
        const std::size_t length = (state >> 24) % 17;
        reader.feed(bytes.substr(at, length));
        at += length;
    }
}

// The bytes whole, with their size, or, as the bytes themselves pick, in pieces without a size, so that the
// cell lists grow without knowing it. Half the bytes the loader takes whole go through the launcher's table
// check too, in pieces, into facts: one input in eight, so that the check adds little to the fuzzer's time.
// True when the check ran. The cutting is the fuzzer's own, not the program's, so it is left out of the coverage
// libFuzzer steers by.
__attribute__((no_sanitize("coverage"))) bool parse(Application& app, std::string_view bytes, TableFacts& facts)
{
    std::uint32_t state = 2166136261u;
    for (char c : bytes) state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    if (state % 4 == 0) {
        parseDataFile(app, bytes);
        if (state % 8 != 0) return false;
        TableCheck check;
        feedInPieces(check, bytes, state);
        facts = check.finish();
        return true;
    }
    DataParser parser(app, 0);
    feedInPieces(parser, bytes, state);
    parser.finish();
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input's own bytes, which libFuzzer holds in a buffer of exactly their size.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Application& app = fuzzApplication();
    TableFacts facts;
    const bool checked = parse(app, bytes, facts);
    const std::string difference = differenceFromTheRules(app, bytes);
    require(difference.empty(), "the table:", difference);
    if (checked) {
        const std::string disagreement = differenceFromTheCheck(app, facts);
        require(disagreement.empty(), "the table check:", disagreement);
    }
    // What an input allocates is freed within it, or libFuzzer takes the kept table for a leak.
    clearDataset(app);
    return 0;
}
