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

// Feeds the bytes whole when state says so, in one input of four, else in pieces of 0 to 16 bytes cut as
// cuts says.
__attribute__((no_sanitize("coverage"))) void feedTo(TableCheck& check, std::string_view bytes, std::uint32_t state,
                                                     std::uint32_t cuts)
{
    if (state % 4 == 0) {
        check.feed(bytes);
    } else {
        feedInPieces(check, bytes, cuts);
    }
}

// The check's facts of the bytes, with the texts of every column or of those the notes name, the second
// pass's pieces cut elsewhere than the first's. The choice and the cutting are the fuzzer's own, so they are
// left out of the coverage libFuzzer steers by.
__attribute__((no_sanitize("coverage"))) TableFacts check(std::string_view bytes, bool everyColumn)
{
    const std::uint32_t state = inputHash(bytes);
    TableCheck check(everyColumn);
    feedTo(check, bytes, state, state);
    if (check.readAgain()) feedTo(check, bytes, state, state ^ 0x9E3779B9u);
    return check.finish();
}

}  // namespace

void fuzzOneTable(Application& app, std::string_view bytes)
{
    parseDataFile(app, bytes);
    const TableFacts facts = check(bytes, true);
    const std::string disagreement = differenceFromTheCheck(app, facts);
    require(disagreement.empty(), "the table check:", disagreement);
    // The texts of the columns the notes name alone, read from the same pieces, give the same notes.
    require(describeTable(check(bytes, false)) == describeTable(facts), "the table check:",
            "the notes differ with the texts of the named columns alone");
}
