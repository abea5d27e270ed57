// table_oracle - the expected table of a data file, and the table check's agreement with the loader, both
// built without coverage instrumentation
// libFuzzer then steers by the program's branches alone, and the check costs no tracing. The table is
// worked out in one buffer kept from input to input, so it costs no allocation unless an input needs
// more than the buffer holds; what it takes beyond is given back before the next input.

#include "fuzz_support.h"

#include <cstddef>
#include <memory_resource>
#include <vector>

#include "check_agreement.h"
#include "expected_table.h"

std::string differenceFromTheRules(const Application& app, std::string_view bytes)
{
    // Room for the table of inputs far longer than the fuzzer's; a longer one takes the rest from the heap.
    static std::vector<std::byte> buffer(std::size_t(16) << 20);
    std::pmr::monotonic_buffer_resource memory(buffer.data(), buffer.size());
    return tableDifference(app, expectedTable(bytes, &memory));
}

std::string differenceFromTheCheck(const Application& app, const TableFacts& facts)
{
    static std::vector<std::byte> buffer(std::size_t(1) << 20);
    std::pmr::monotonic_buffer_resource memory(buffer.data(), buffer.size());
    return checkDifference(app, facts, &memory);
}
