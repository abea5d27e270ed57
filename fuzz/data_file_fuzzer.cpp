// data_file_fuzzer - arbitrary bytes as a data file through the real parser, whole or in pieces, against
// the table the loading rules give, worked out apart from the loader's own code (expected_table.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/application.h"
#include "expected_table.h"
#include "fuzz_support.h"

namespace {

// The bytes whole, with their size, or, as the bytes themselves pick, in pieces without a size, so that
// the cell lists grow without knowing it. The choice is the fuzzer's own, not the program's, so it is left
// out of the coverage libFuzzer steers by.
__attribute__((no_sanitize("coverage"))) void parse(Application& app, std::string_view bytes)
{
    const std::uint32_t state = inputHash(bytes);
    if (state % 4 == 0) {
        parseDataFile(app, bytes);
        return;
    }
    DataParser parser(app, 0);
    feedInPieces(parser, bytes, state);
    parser.finish();
}

}  // namespace

void fuzzOneTable(Application& app, std::string_view bytes)
{
    parse(app, bytes);
    const std::string difference = differenceFromTheRules(app, bytes);
    require(difference.empty(), "the table:", difference);
}
