// fuzz_support - what the fuzz targets share: the one Application they work on, and a failing check
// A failed check prints what broke and aborts, which libFuzzer reports as a finding with its input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/application.h"
#include "launcher.h"
#include "scratch_directory.h"

// Reports what broke, with any detail, and aborts when holds is false.
inline void require(bool holds, const char* what, const std::string& detail = std::string())
{
    if (holds) return;
    std::fprintf(stderr, "broken: %s %s\n", what, detail.c_str());
    std::abort();
}

// The first way the loaded containers differ from the table the loading rules give the bytes; empty when
// they do not. Compiled apart, without coverage instrumentation.
std::string differenceFromTheRules(const Application& app, std::string_view bytes);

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
