// data_file_fuzzer - arbitrary bytes as a data file through the real loader, then every invariant of the table
// The expected table is worked out from the bytes here, independently of the loader's own code.

#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/application.h"
#include "fuzz_support.h"

namespace {

constexpr double largestDouble = std::numeric_limits<double>::max();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The decimal number a text begins with, read by the C library in the "C" locale; too large gives the
// largest double.
double expectedNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const double value = strtod_l(text.substr(0, i).c_str(), nullptr, plain);
    return value > largestDouble ? largestDouble : value;
}

template <typename Map>
std::set<std::string> keysOf(const Map& map)
{
    std::set<std::string> keys;
    for (const auto& entry : map) keys.insert(entry.first);
    return keys;
}

void checkColumn(const std::string& name, const CellList& cells, const std::vector<std::string>& texts,
                 const ColumnRange& range)
{
    require(cells.size() == texts.size(), "cell count of column " + name);
    bool categorical = false;
    for (std::size_t r = 0; r < cells.size(); ++r) {
        require(cells[r].text == texts[r], "text of cell " + std::to_string(r) + " of column " + name);
        categorical = categorical || !isDigit(texts[r][0]);
    }

    std::map<std::string, double> codes;
    double smallest = largestDouble;
    double largest = 0.0;
    for (const Cell& cell : cells) {
        const double v = cell.value;
        require(std::isfinite(v) && v >= 0.0 && v != uncodedValue, "a final, finite value in column " + name);
        if (categorical) {
            // Codes count up from 0 in the order each text first appears.
            const double code = codes.emplace(cell.text, static_cast<double>(codes.size())).first->second;
            require(v == code, "category code of " + cell.text + " in column " + name);
        } else {
            require(v == expectedNumber(cell.text), "number of " + cell.text + " in column " + name);
        }
        if (v < smallest) smallest = v;
        if (v > largest) largest = v;
    }
    require(range.min == smallest && range.max == largest, "ColumnRange of column " + name);
}

void checkTable(const Application& app, const std::string& bytes)
{
    const std::vector<std::string> lines = fileLines(bytes);
    const std::vector<std::string> header = fieldsOf(lines[0], ',');
    const std::set<std::string> names(header.begin(), header.end());

    std::map<std::string, std::vector<std::string>> texts;
    for (const std::string& name : names) texts[name];
    for (std::size_t line = 1; line < lines.size(); ++line) {
        const std::vector<std::string> fields = fieldsOf(lines[line], ',');
        // A field beyond the header's last position has no column.
        for (std::size_t i = 0; i < fields.size() && i < header.size(); ++i) texts[header[i]].push_back(fields[i]);
    }

    require(app.axes.size() == header.size() && app.savedAxes.size() == header.size(), "one slot per header field");
    for (std::size_t i = 0; i < header.size(); ++i) {
        require(app.axes[i].name == header[i] && app.axes[i].visible, "axes slot " + std::to_string(i));
        require(app.savedAxes[i].name == header[i] && app.savedAxes[i].visible, "savedAxes slot " + std::to_string(i));
    }
    require(keysOf(app.columns) == names, "keys of columns");
    require(keysOf(app.flipped) == names, "keys of flipped");
    require(keysOf(app.allOfRanges) == names, "keys of allOfRanges");
    require(keysOf(app.anyOfRanges) == names, "keys of anyOfRanges");
    require(keysOf(app.columnRanges) == names, "keys of columnRanges");
    for (const auto& [name, flag] : app.flipped) require(!flag, "flip flag of " + name);
    for (const auto& [name, ranges] : app.allOfRanges) require(ranges.empty(), "all-of list of " + name);
    for (const auto& [name, ranges] : app.anyOfRanges) require(ranges.empty(), "any-of list of " + name);
    for (const auto& [name, cells] : app.columns) {
        checkColumn(name, cells, texts.at(name), app.columnRanges.at(name));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeScratchDirectory("vindrasolek-data-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const InScratchDirectory here;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    writeBytes("data.csv", bytes);
    {
        Application app;
        loadDataFile(app, "data.csv");
        checkTable(app, bytes);
    }
    require(readBytes("data.csv") == bytes, "the data file is unchanged");
    const std::string log = readBytes("log.txt");
    require(log.find("Data file \"data.csv\" opened = true\nData succesfully loaded\n") != std::string::npos,
            "both loader lines in the log");
    return 0;
}
