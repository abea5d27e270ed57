// table_generator - reproducible comma-separated tables for the benchmarks, from a fixed seed

#include "table_generator.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace {

constexpr std::uint64_t seed = 0x5EED0F1A7A0C0FFEull;

const char* const numericNames[] = {"length", "width", "height", "mass", "speed", "price", "score", "age"};
const char* const categoricalNames[] = {"colour", "shape", "region", "grade"};

// Ten words per categorical column, so each has ten categories.
const char* const words[][10] = {
    {"red", "green", "blue", "yellow", "purple", "orange", "white", "black", "brown", "gray"},
    {"circle", "square", "triangle", "hexagon", "oval", "star", "diamond", "cross", "arrow", "heart"},
    {"north", "south", "east", "west", "centre", "coast", "hills", "plains", "valley", "islands"},
    {"poor", "fair", "average", "decent", "good", "fine", "great", "superb", "rare", "unique"},
};

// splitmix64: small, fast and fully defined, so the tables do not depend on a standard library.
struct Random {
    std::uint64_t state;

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t below(std::uint64_t bound) { return next() % bound; }
};

// A number with the given decimals below 10^digits, written as plain decimal text.
void writeNumber(std::ostream& out, Random& random, int digits, int decimals)
{
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    std::uint64_t bound = scale;
    for (int i = 0; i < digits; ++i) bound *= 10;
    const std::uint64_t units = random.below(bound);
    out << units / scale << '.';
    std::uint64_t fraction = units % scale;
    char text[8];
    for (int i = decimals - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.write(text, decimals);
}

}  // namespace

TableShape frameTable(std::size_t records)
{
    return {records, 8, 2};
}

TableShape loaderTable(std::size_t records)
{
    return {records, 6, 2};
}

void writeTable(std::ostream& out, const TableShape& shape)
{
    const int numeric = std::min(shape.numericColumns, 8);
    const int categorical = std::min(shape.categoricalColumns, 4);
    for (int j = 0; j < numeric; ++j) out << (j > 0 ? "," : "") << numericNames[j];
    for (int j = 0; j < categorical; ++j) out << (numeric + j > 0 ? "," : "") << categoricalNames[j];
    out << '\n';

    Random random = {seed};
    for (std::size_t r = 0; r < shape.records; ++r) {
        for (int j = 0; j < numeric; ++j) {
            if (j > 0) out << ',';
            // Columns differ in magnitude (1 to 4 digits) and in decimals (1 to 3).
            writeNumber(out, random, 1 + j % 4, 1 + j % 3);
        }
        for (int j = 0; j < categorical; ++j) {
            if (numeric + j > 0) out << ',';
            // Squaring a uniform pick makes the first words commoner, as in real tables.
            const std::uint64_t pick = random.below(100);
            out << words[j][pick * pick / 1000];
        }
        out << '\n';
    }
}

bool writeTableFile(const std::string& path, const TableShape& shape)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return false;
    writeTable(out, shape);
    out.flush();
    return out.good();
}
