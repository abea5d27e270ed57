// expected_table - the table a data file's bytes must give, worked out plainly, apart from the loader's code
// Shared by the loader's tests and the fuzz targets; header only and free of GoogleTest.
#pragma once

#include <charconv>
#include <cstddef>
#include <system_error>
#include <limits>
#include <locale>
#include <map>
#include <memory_resource>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"

// Each of the first lines of a file, all when most is not given, handed to visit: cut at each line feed,
// a carriage return just before the line feed going with it; the piece after the last line feed is a line
// too, even when empty. The lines are views of bytes.
template <typename Visit>
void forEachExpectedLine(std::string_view bytes, Visit&& visit, std::size_t most = std::string::npos)
{
    std::size_t start = 0;
    for (std::size_t count = 0; count < most; ++count) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            visit(bytes.substr(start));
            break;
        }
        std::size_t length = end - start;
        if (length > 0 && bytes[end - 1] == '\r') --length;
        visit(bytes.substr(start, length));
        start = end + 1;
    }
}

// The first lines of a file, all when most is not given, as forEachExpectedLine cuts them.
inline std::vector<std::string_view> expectedLines(std::string_view bytes, std::size_t most = std::string::npos)
{
    std::vector<std::string_view> lines;
    forEachExpectedLine(bytes, [&lines](std::string_view line) { lines.push_back(line); }, most);
    return lines;
}

// The non-empty runs of bytes between delimiters, as views of text, into fields (emptied first).
template <typename Fields>
void expectedFieldsInto(std::string_view text, char delimiter, Fields& fields)
{
    fields.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The non-empty runs of bytes between delimiters, as views of text.
inline std::vector<std::string_view> expectedFields(std::string_view text, char delimiter)
{
    std::vector<std::string_view> fields;
    expectedFieldsInto(text, delimiter, fields);
    return fields;
}

// How many bytes the decimal number a text begins with takes: digits, optionally a point and digits,
// optionally e or E, a sign and at least one digit; 0 without a first digit.
inline std::size_t expectedNumberLength(std::string_view text)
{
    const auto digitAt = [&text](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    if (!digitAt(0)) return 0;
    std::size_t i = 0;
    while (digitAt(i)) ++i;
    if (i < text.size() && text[i] == '.') {
        for (++i; digitAt(i);) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (digitAt(j)) {
            while (digitAt(j)) ++j;
            i = j;
        }
    }
    return i;
}

// The decimal number a text begins with, as the C++ library reads it in the classic locale: too large gives
// the largest double.
inline double expectedNumber(std::string_view text)
{
    const std::size_t i = expectedNumberLength(text);
    double value = 0.0;
    if (std::from_chars(text.data(), text.data() + i, value).ec != std::errc::result_out_of_range) return value;
    // Beyond the range of doubles, where a stream tells too large from too small.
    std::istringstream in(std::string(text.substr(0, i)));
    in.imbue(std::locale::classic());
    in >> value;
    return value;
}

// Texts compared byte by byte in a loop of their own, not through memcmp, whose interceptor in a sanitized
// build (and libFuzzer's tracing of it) would cost more than the comparison.
inline bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// The order of texts by their bytes as unsigned, as std::string_view orders them, compared as sameText does.
struct TextLess {
    bool operator()(std::string_view a, std::string_view b) const
    {
        const std::size_t common = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < common; ++i) {
            if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        }
        return a.size() < b.size();
    }
};

// One column as the loading rules give it; the texts are views of the file's bytes. Its vectors take
// their memory from the table's.
struct ExpectedColumn {
    using allocator_type = std::pmr::polymorphic_allocator<std::byte>;
    explicit ExpectedColumn(allocator_type memory) : texts(memory), values(memory) {}
    ExpectedColumn(ExpectedColumn&& other, allocator_type memory)
        : texts(std::move(other.texts), memory), values(std::move(other.values), memory), min(other.min),
          max(other.max)
    {
    }
    std::pmr::vector<std::string_view> texts;
    std::pmr::vector<double> values;
    double min = std::numeric_limits<double>::max();
    double max = 0.0;
};

// The header's fields in order, and every column by name; views of the file's bytes, which must outlive it.
// All of it lives in one memory resource, which must outlive it too: a fuzzer hands one over that it
// reuses from input to input, so that working out the table costs almost no allocation.
struct ExpectedTable {
    explicit ExpectedTable(std::pmr::memory_resource* memory) : header(memory), columns(memory) {}
    std::pmr::vector<std::string_view> header;
    std::pmr::map<std::string_view, ExpectedColumn, TextLess> columns;
};

// The table of a data file, one rule after the other: lines, fields, header, typing, codes, ranges.
inline ExpectedTable expectedTable(std::string_view bytes,
                                   std::pmr::memory_resource* memory = std::pmr::get_default_resource())
{
    ExpectedTable table(memory);
    std::pmr::vector<ExpectedColumn*> columnAt(memory);
    std::pmr::vector<std::string_view> fields(memory);
    bool header = true;
    forEachExpectedLine(bytes, [&](std::string_view line) {
        if (header) {
            header = false;
            expectedFieldsInto(line, ',', table.header);
            for (std::string_view name : table.header) {
                columnAt.push_back(&table.columns.try_emplace(name).first->second);
            }
            return;
        }
        expectedFieldsInto(line, ',', fields);
        // A field beyond the header's last position has no column.
        for (std::size_t i = 0; i < fields.size() && i < columnAt.size(); ++i) columnAt[i]->texts.push_back(fields[i]);
    });
    for (auto& [name, column] : table.columns) {
        bool numeric = true;
        for (std::string_view text : column.texts) numeric = numeric && text[0] >= '0' && text[0] <= '9';
        std::pmr::map<std::string_view, double, TextLess> codes(memory);
        for (std::string_view text : column.texts) {
            const double code = static_cast<double>(codes.size());
            const double value = numeric ? expectedNumber(text) : codes.emplace(text, code).first->second;
            column.values.push_back(value);
            if (value < column.min) column.min = value;
            if (value > column.max) column.max = value;
        }
    }
    return table;
}

// Empties the seven dataset containers, as a freshly constructed Application holds them, so that one
// Application serves many loads.
inline void clearDataset(Application& app)
{
    app.savedAxes.clear();
    app.axes.clear();
    app.flipped.clear();
    app.allOfRanges.clear();
    app.anyOfRanges.clear();
    app.columnRanges.clear();
    app.columns.clear();
}

// The first way the loaded containers differ from the expected table; empty when they do not.
inline std::string tableDifference(const Application& app, const ExpectedTable& expected)
{
    const std::pmr::vector<std::string_view>& header = expected.header;
    if (app.axes.size() != header.size() || app.savedAxes.size() != header.size()) {
        return std::to_string(app.axes.size()) + " axes and " + std::to_string(app.savedAxes.size()) +
               " saved axes for " + std::to_string(header.size()) + " header fields";
    }
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (!sameText(app.axes[i].name, header[i]) || !app.axes[i].visible ||
            !sameText(app.savedAxes[i].name, header[i]) || !app.savedAxes[i].visible) {
            return "axis slot " + std::to_string(i) + " is " + app.axes[i].name + ", expected " +
                   std::string(header[i]);
        }
    }
    const auto sameKeys = [&expected](const auto& map) {
        if (map.size() != expected.columns.size()) return false;
        auto column = expected.columns.begin();
        for (const auto& entry : map) {
            if (!sameText(entry.first, (column++)->first)) return false;
        }
        return true;
    };
    if (!sameKeys(app.columns) || !sameKeys(app.flipped) || !sameKeys(app.allOfRanges) ||
        !sameKeys(app.anyOfRanges) || !sameKeys(app.columnRanges)) {
        return "a map's keys are not the header's names";
    }
    for (const auto& [name, flag] : app.flipped) {
        if (flag) return "column " + name + " is flipped";
    }
    for (const auto& [name, ranges] : app.allOfRanges) {
        if (!ranges.empty()) return "column " + name + " has all-of ranges";
    }
    for (const auto& [name, ranges] : app.anyOfRanges) {
        if (!ranges.empty()) return "column " + name + " has any-of ranges";
    }
    // The keys are the same, so the maps are walked side by side.
    auto loadedCells = app.columns.begin();
    auto loadedRange = app.columnRanges.begin();
    for (const auto& [name, column] : expected.columns) {
        const CellList& cells = (loadedCells++)->second;
        const ColumnRange& range = (loadedRange++)->second;
        if (cells.size() != column.texts.size()) {
            return "column " + std::string(name) + " has " + std::to_string(cells.size()) + " cells, expected " +
                   std::to_string(column.texts.size());
        }
        for (std::size_t r = 0; r < cells.size(); ++r) {
            if (!sameText(cells[r].text, column.texts[r]) || !(cells[r].value == column.values[r])) {
                std::ostringstream out;
                out << "column " << name << " cell " << r << ": \"" << cells[r].text.substr(0, 40)
                    << "\" = " << cells[r].value << ", expected \"" << column.texts[r].substr(0, 40)
                    << "\" = " << column.values[r];
                return out.str();
            }
        }
        if (!(range.min == column.min && range.max == column.max)) {
            std::ostringstream out;
            out << "column " << name << ": range " << range.min << " to " << range.max << ", expected "
                << column.min << " to " << column.max;
            return out.str();
        }
    }
    return "";
}
