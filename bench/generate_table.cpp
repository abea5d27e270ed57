// generate_table - writes a benchmark table to a file: the same bytes as the benchmarks use
// Usage: vindrasolek_generate_table frame|loader RECORDS FILE

#include <cstdio>
#include <cstdlib>
#include <string>

#include "table_generator.h"

int main(int argc, char** argv)
{
    const std::string kind = argc == 4 ? argv[1] : "";
    if (kind != "frame" && kind != "loader") {
        std::fprintf(stderr, "usage: %s frame|loader RECORDS FILE\n", argv[0]);
        return 2;
    }
    const std::size_t records = std::strtoull(argv[2], nullptr, 10);
    const TableShape shape = kind == "frame" ? frameTable(records) : loaderTable(records);
    if (!writeTableFile(argv[3], shape)) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
