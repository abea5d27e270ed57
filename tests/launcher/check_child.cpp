// check_child - the launcher's table check on one file, its facts printed; run by the tests as a child,
// under a preloaded library or to measure its memory from nothing
// Usage: check_child FILE [--budget], the latter within the launcher's time budget. Exit code 0 when the file
// was checked, 1 when it could not be, 2 on bad usage.

#include <cstdio>
#include <string>

#include "facts_report.h"
#include "launcher.h"

int main(int argc, char** argv)
{
    const bool budget = argc == 3 && std::string(argv[2]) == "--budget";
    if (argc != 2 && !budget) return 2;
    TableFacts facts;
    std::string error;
    if (!checkTableFile(argv[1], budget ? checkBudgetSeconds : 0.0, facts, error)) {
        std::printf("cannot check: %s\n", error.c_str());
        return 1;
    }
    std::fputs(factsReport(facts).c_str(), stdout);
    return 0;
}
