// table_oracle - the expected table of a data file, built without coverage instrumentation
// libFuzzer then steers by the program's branches alone, and the check costs no tracing.

#include "fuzz_support.h"

#include "expected_table.h"

std::string differenceFromTheRules(const Application& app, std::string_view bytes)
{
    return tableDifference(app, expectedTable(bytes));
}
