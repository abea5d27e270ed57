// table_target - libFuzzer's entry points for the targets that take their input as a table: each target
// defines fuzzOneTable, and this file runs every input through it on the fuzzer's one Application.

#include <cstddef>
#include <cstdint>

#include "app/application.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzTable(data, size, fuzzOneTable);
}
