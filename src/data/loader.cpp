// loader - reads the data file into the dataset containers, types the columns and codes the categories

#include "data/dataset.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <locale.h>
#include <string_view>
#include <unordered_map>

#include "app/application.h"

namespace {

constexpr double largestDouble = std::numeric_limits<double>::max();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the leading decimal number of text: digits, then optionally a point and digits, then
// optionally e or E, an optional sign and at least one digit.
std::size_t numberLength(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == 0) return 0;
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
    return i;
}

// A number beyond the range of doubles: the largest finite double when too large, 0 (or the
// nearest subnormal) when too small.
double outOfRangeNumber(std::string_view number)
{
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const std::string terminated(number);
    const double value = strtod_l(terminated.c_str(), nullptr, plain);
    if (value > largestDouble) return largestDouble;
    return value;
}

// Every column's name in the order of the header, for appending cells by position.
std::vector<CellList*> addHeaderColumns(Application& app, std::string_view header)
{
    std::vector<CellList*> targets;
    forEachField(header, ',', [&](std::string_view field) {
        const std::string name(field);
        targets.push_back(&app.columns.try_emplace(name).first->second);
        app.axes.push_back({name, true});
        app.flipped.try_emplace(name, false);
        app.allOfRanges.try_emplace(name);
        app.anyOfRanges.try_emplace(name);
        app.columnRanges.try_emplace(name, ColumnRange{0.0, 0.0});
    });
    app.savedAxes = app.axes;
    return targets;
}

// Fields beyond the header's last position have no column and are dropped.
void addRecordCells(const std::vector<CellList*>& targets, std::string_view line)
{
    std::size_t position = 0;
    forEachField(line, ',', [&](std::string_view field) {
        if (position < targets.size()) targets[position]->push_back({std::string(field), uncodedValue});
        ++position;
    });
}

// Codes by first appearance; a hash of the texts keeps this linear in the number of cells.
void codeCategories(CellList& cells)
{
    std::unordered_map<std::string_view, double> codes;
    codes.reserve(cells.size());
    double nextCode = 0.0;
    for (Cell& cell : cells) {
        const auto [entry, isNew] = codes.try_emplace(cell.text, nextCode);
        if (isNew) nextCode += 1.0;
        cell.value = entry->second;
    }
}

void typeAndCode(CellList& cells)
{
    if (isCategorical(cells)) {
        codeCategories(cells);
        return;
    }
    for (Cell& cell : cells) cell.value = leadingNumber(cell.text);
}

ColumnRange rangeOf(const CellList& cells)
{
    ColumnRange range = {largestDouble, 0.0};
    for (const Cell& cell : cells) {
        if (cell.value < range.min) range.min = cell.value;
        if (cell.value > range.max) range.max = cell.value;
    }
    return range;
}

}  // namespace

void loadDataFile(Application& app, const std::string& path)
{
    std::ifstream file(path);
    app.logger.writeLine("Data file \"" + path + "\" opened = " + (file.is_open() ? "true" : "false"));
    if (!file.is_open()) return;

    bool header = true;
    std::vector<CellList*> targets;
    std::string line;
    while (file.good()) {
        readLine(file, line);
        if (header) {
            targets = addHeaderColumns(app, line);
            header = false;
        } else {
            addRecordCells(targets, line);
        }
    }

    for (auto& [name, cells] : app.columns) {
        cells.shrink_to_fit();
        typeAndCode(cells);
    }
    for (auto& [name, cells] : app.columns) app.columnRanges[name] = rangeOf(cells);
    app.logger.writeLine("Data succesfully loaded");
}

bool beginsWithDigit(std::string_view text)
{
    return !text.empty() && isDigit(text.front());
}

bool isCategorical(const CellList& cells)
{
    for (const Cell& cell : cells) {
        if (!beginsWithDigit(cell.text)) return true;
    }
    return false;
}

double leadingNumber(std::string_view text)
{
    const std::string_view number = text.substr(0, numberLength(text));
    if (number.empty()) return 0.0;
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) return outOfRangeNumber(number);
    return value;
}
