// table_check_fuzzer - arbitrary bytes through the viewer's loader and through the launcher's table check,
// which must agree on every column's name, places, kind and values and on the records (check_agreement.h).
// The check takes the bytes whole or, as the bytes pick, in pieces cut anywhere; the loader takes them whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/application.h"
#include "fuzz_support.h"
#include "launcher.h"

namespace {

// The check's facts of the bytes, fed whole in one input of four and in pieces of 0 to 16 bytes otherwise.
// The choice and the cutting are the fuzzer's own, so they are left out of the coverage libFuzzer steers by.
__attribute__((no_sanitize("coverage"))) TableFacts check(std::string_view bytes)
{
    const std::uint32_t state = inputHash(bytes);
    TableCheck check;
    if (state % 4 == 0) {
        check.feed(bytes);
    } else {
        feedInPieces(check, bytes, state);
    }
    return check.finish();
}

}  // namespace

void fuzzOneTable(Application& app, std::string_view bytes)
{
    parseDataFile(app, bytes);
    const TableFacts facts = check(bytes);
    const std::string disagreement = differenceFromTheCheck(app, facts);
    require(disagreement.empty(), "the table check:", disagreement);
}
