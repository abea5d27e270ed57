// fuzz_support - what the fuzz targets share: the one Application they work on, and a failing check
// A failed check prints what broke and aborts, which libFuzzer reports as a finding with its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/application.h"
#include "expected_table.h"
#include "scratch_directory.h"

// Reports what broke, with any detail, and aborts when holds is false.
inline void require(bool holds, const char* what, const std::string& detail = std::string())
{
    if (holds) return;
    std::fprintf(stderr, "broken: %s %s\n", what, detail.c_str());
    std::abort();
}

// A hash of the bytes (FNV-1a), from which a target picks how it hands them over and where it cuts them,
// so that an input is read the same way each time it runs. The fuzzer's own work, left out of the coverage
// libFuzzer steers by.
__attribute__((no_sanitize("coverage"))) inline std::uint32_t inputHash(std::string_view bytes)
{
    std::uint32_t state = 2166136261u;
    for (char c : bytes) state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    return state;
}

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

// The first way the loaded containers differ from the table the loading rules give the bytes; empty when
// they do not. Compiled apart, without coverage instrumentation.
std::string differenceFromTheRules(const Application& app, std::string_view bytes);

// The launcher's table check's findings (launcher.h), which only the table check target needs whole.
struct TableFacts;

// The first way the launcher's table check of the bytes differs from the loaded containers; empty when it
// does not. Compiled apart, without coverage instrumentation.
std::string differenceFromTheCheck(const Application& app, const TableFacts& facts);

// The one Application of the fuzzer process, made on first use. It is made in a scratch directory that
// is removed at once, so its log goes to a file nobody keeps, the fuzzer's own directory (where libFuzzer
// writes its findings) stays the working directory, and no input touches the disk.
inline Application& fuzzApplication()
{
    static Application* const app = [] {
        const ScratchDirectory scratch("vindrasolek-fuzz");
        require(!scratch.path().empty(), "a scratch directory for the log");
        // Never destroyed: its destructor would shut down SDL, which no fuzz target starts.
        return new Application();
    }();
    return *app;
}

// What a table target does with one input on the fuzzer's Application; table_target.cpp calls it for
// every input of the data file and table check targets.
void fuzzOneTable(Application& app, std::string_view bytes);

// Runs one input through run(app, bytes) on the fuzzer's Application, then empties its table: what an input
// allocates is freed within it, or libFuzzer takes the kept table for a leak. The bytes are the input's own,
// which libFuzzer holds in a buffer of exactly their size.
template <typename Run>
int fuzzTable(const std::uint8_t* data, std::size_t size, Run&& run)
{
    Application& app = fuzzApplication();
    run(app, std::string_view(reinterpret_cast<const char*>(data), size));
    clearDataset(app);
    return 0;
}
