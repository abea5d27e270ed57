// expected_table - the table a data file's bytes must give, worked out plainly, apart from the loader's code
// Shared by the loader's tests and the fuzz targets; header only and free of GoogleTest.
#pragma once

#include <cstddef>
#include <limits>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"

// The lines of a file: cut at each line feed, a carriage return just before the line feed going with it;
// the piece after the last line feed is a line too, even when empty.
inline std::vector<std::string> expectedLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            return lines;
        }
        std::size_t length = end - start;
        if (length > 0 && bytes[end - 1] == '\r') --length;
        lines.push_back(bytes.substr(start, length));
        start = end + 1;
    }
}

// The non-empty runs of bytes between delimiters.
inline std::vector<std::string> expectedFields(const std::string& text, char delimiter)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : text) {
        if (c != delimiter) {
            field += c;
        } else if (!field.empty()) {
            fields.push_back(field);
            field.clear();
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

// The decimal number a text begins with (digits, optionally a point and digits, optionally e or E, a sign
// and at least one digit), read by a stream in the classic locale: too large gives the largest double.
inline double expectedNumber(const std::string& text)
{
    const auto digitAt = [&text](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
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
    std::istringstream in(text.substr(0, i));
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    return value;
}

// One column as the loading rules give it.
struct ExpectedColumn {
    std::vector<std::string> texts;
    std::vector<double> values;
    double min = std::numeric_limits<double>::max();
    double max = 0.0;
};

// The header's fields in order, and every column by name.
struct ExpectedTable {
    std::vector<std::string> header;
    std::map<std::string, ExpectedColumn> columns;
};

// The table of a data file, one rule after the other: lines, fields, header, typing, codes, ranges.
inline ExpectedTable expectedTable(const std::string& bytes)
{
    ExpectedTable table;
    const std::vector<std::string> lines = expectedLines(bytes);
    table.header = expectedFields(lines[0], ',');
    for (const std::string& name : table.header) table.columns[name];
    for (std::size_t line = 1; line < lines.size(); ++line) {
        const std::vector<std::string> fields = expectedFields(lines[line], ',');
        // A field beyond the header's last position has no column.
        for (std::size_t i = 0; i < fields.size() && i < table.header.size(); ++i) {
            table.columns[table.header[i]].texts.push_back(fields[i]);
        }
    }
    for (auto& [name, column] : table.columns) {
        bool numeric = true;
        for (const std::string& text : column.texts) numeric = numeric && text[0] >= '0' && text[0] <= '9';
        std::map<std::string, double> codes;
        for (const std::string& text : column.texts) {
            const double code = static_cast<double>(codes.size());
            const double value = numeric ? expectedNumber(text) : codes.emplace(text, code).first->second;
            column.values.push_back(value);
            if (value < column.min) column.min = value;
            if (value > column.max) column.max = value;
        }
    }
    return table;
}

// The first way the loaded containers differ from the expected table; empty when they do not.
inline std::string tableDifference(const Application& app, const ExpectedTable& expected)
{
    const std::vector<std::string>& header = expected.header;
    if (app.axes.size() != header.size() || app.savedAxes.size() != header.size()) {
        return std::to_string(app.axes.size()) + " axes and " + std::to_string(app.savedAxes.size()) +
               " saved axes for " + std::to_string(header.size()) + " header fields";
    }
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (app.axes[i].name != header[i] || !app.axes[i].visible || app.savedAxes[i].name != header[i] ||
            !app.savedAxes[i].visible) {
            return "axis slot " + std::to_string(i) + " is " + app.axes[i].name + ", expected " + header[i];
        }
    }
    std::set<std::string> names;
    for (const auto& entry : expected.columns) names.insert(entry.first);
    const auto sameKeys = [&names](const auto& map) {
        std::set<std::string> keys;
        for (const auto& entry : map) keys.insert(entry.first);
        return keys == names;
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
    for (const auto& [name, column] : expected.columns) {
        const CellList& cells = app.columns.at(name);
        if (cells.size() != column.texts.size()) {
            return "column " + name + " has " + std::to_string(cells.size()) + " cells, expected " +
                   std::to_string(column.texts.size());
        }
        for (std::size_t r = 0; r < cells.size(); ++r) {
            if (cells[r].text != column.texts[r] || !(cells[r].value == column.values[r])) {
                std::ostringstream out;
                out << "column " << name << " cell " << r << ": \"" << cells[r].text.substr(0, 40)
                    << "\" = " << cells[r].value << ", expected \"" << column.texts[r].substr(0, 40)
                    << "\" = " << column.values[r];
                return out.str();
            }
        }
        const ColumnRange& range = app.columnRanges.at(name);
        if (!(range.min == column.min && range.max == column.max)) {
            std::ostringstream out;
            out << "column " << name << ": range " << range.min << " to " << range.max << ", expected "
                << column.min << " to " << column.max;
            return out.str();
        }
    }
    return "";
}
