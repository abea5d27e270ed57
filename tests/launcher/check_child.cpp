// check_child - the launcher's table check on one file, its facts printed; run by the tests as a child,
// under a preloaded library or to measure its memory from nothing
// Usage: check_child FILE [--budget | --peak], the first within the launcher's time budget; the second
// prints the process's peak resident memory after the facts, as "peak=N" in KiB, which counts this
// program's memory alone, none of the process it was started from. Exit code 0 when the file was checked,
// 1 when it could not be, 2 on bad usage.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "facts_report.h"
#include "launcher.h"

namespace {

// The peak resident memory of this program in KiB, as the kernel tells it; -1 when it does not.
long peakKilobytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    long peak = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
    return peak;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string option = argc == 3 ? argv[2] : "";
    const bool budget = option == "--budget";
    const bool peak = option == "--peak";
    if (argc != 2 && !budget && !peak) return 2;
    std::string report;
    {
        TableFacts facts;
        std::string error;
        if (!checkTableFile(argv[1], budget ? checkBudgetSeconds : 0.0, facts, error)) {
            std::printf("cannot check: %s\n", error.c_str());
            return 1;
        }
        report = factsReport(facts);
    }
    std::fputs(report.c_str(), stdout);
    if (peak) std::printf("peak=%ld\n", peakKilobytes());
    return 0;
}
