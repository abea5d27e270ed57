// table_generator - reproducible comma-separated tables for the benchmarks, from a fixed seed
// The same shape gives the same bytes on every machine: no library random numbers, no locale.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

// How many records and which kinds of columns a generated table has.
struct TableShape {
    std::size_t records;
    int numericColumns;
    int categoricalColumns;
};

// The table the frame benchmarks draw: 8 numeric and 2 categorical columns of 10 words each.
TableShape frameTable(std::size_t records);

// The table the loader benchmarks read: 6 numeric columns with a few decimals and 2 categorical ones.
TableShape loaderTable(std::size_t records);

// Writes the header and the records of the shape; the numbers have 1 to 3 decimals.
void writeTable(std::ostream& out, const TableShape& shape);

// Writes the table to a file; false when it cannot be written.
bool writeTableFile(const std::string& path, const TableShape& shape);
