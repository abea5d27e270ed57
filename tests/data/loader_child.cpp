// loader_child - loads a data file as the viewer does and prints how the table differs from the one the
// bytes of a second file give (nothing when it does not); run by the tests under a preloaded library
// Usage: loader_child DATA EXPECTED. Exit code 0 when the tables agree, 1 when not, 2 on bad usage.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/application.h"
#include "expected_table.h"

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    std::ifstream in(argv[2], std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Application app;
    loadDataFile(app, argv[1]);
    const std::string difference = tableDifference(app, expectedTable(expected));
    std::fputs(difference.c_str(), stdout);
    return difference.empty() ? 0 : 1;
}
