// check_agreement - whether the launcher's table check and the viewer's loader read the same bytes alike
// Header only and free of GoogleTest: the launcher's tests and the data file fuzzer share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>

#include "app/application.h"
#include "expected_table.h"
#include "launcher.h"

// The first way what the check says of a column's values differs from the loaded cells: the values that
// look like numbers without a digit first, the values with more than their leading number; in a
// categorical column the values it names, the first of them the first that does not begin with a digit,
// and their counts; in a numeric one its example of a value with more, read as the loader read it.
inline std::string valuesDifference(const CheckedColumn& checked, const CellList& cells,
                                    std::pmr::memory_resource* memory)
{
    std::size_t numberLikeValues = 0;
    std::size_t restValues = 0;
    const Cell* firstOther = nullptr;
    bool exampleFound = false;
    for (const Cell& cell : cells) {
        const std::size_t solid = cell.text.find_first_not_of(" \t");
        const char first = solid == std::string::npos ? '\0' : cell.text[solid];
        const bool numberLike = (first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.';
        numberLikeValues += numberLike && !beginsWithDigit(cell.text) ? 1 : 0;
        if (firstOther == nullptr && !beginsWithDigit(cell.text)) firstOther = &cell;
        if (beginsWithDigit(cell.text) && expectedNumberLength(cell.text) != cell.text.size()) {
            ++restValues;
            exampleFound = exampleFound || (!checked.examples.empty() &&
                                            sameText(checked.examples.front().example.text,
                                                     std::string_view(cell.text).substr(0, keptBytes)) &&
                                            cell.value == checked.restNumber);
        }
    }
    if (checked.numberLikeValues != numberLikeValues) {
        return "the check counts " + std::to_string(checked.numberLikeValues) + " values like numbers, the loader " +
               std::to_string(numberLikeValues);
    }
    if (checked.restValues != restValues) {
        return "the check counts " + std::to_string(checked.restValues) +
               " values with more than a number, the loader " + std::to_string(restValues);
    }
    if (firstOther != nullptr) {
        if (checked.examples.empty() || checked.examples.size() > namedValues ||
            !sameText(checked.examples.front().example.text, std::string_view(firstOther->text).substr(0, keptBytes))) {
            return "the check names another first value than " + firstOther->text.substr(0, keptBytes);
        }
        // A named value is one of the texts that begin with its kept bytes; their counts.
        for (const CountedExample& other : checked.examples) {
            std::pmr::map<std::string_view, std::size_t, TextLess> counts(memory);
            for (const Cell& cell : cells) {
                if (sameText(std::string_view(cell.text).substr(0, keptBytes), other.example.text)) ++counts[cell.text];
            }
            bool found = false;
            for (const auto& entry : counts) found = found || entry.second == other.count;
            if (!found) {
                return "no text beginning with " + other.example.text + " stands " + std::to_string(other.count) +
                       " times";
            }
        }
        return "";
    }
    if (checked.examples.size() > 1 || (!checked.examples.empty() && !exampleFound)) {
        return "the example " + checked.examples.front().example.text + " read as its number is no cell of the loader";
    }
    return "";
}

// The first way the check's facts, with the texts of every column, differ from the loaded table: the header's
// fields, the counts of columns of each kind the notes name, the longest column, every column's name,
// places, kind, values and values beginning with a digit (which show every dropped or shifted field), and,
// when no name repeats, the records. Empty when they agree. Texts are compared as sameText does, and the
// working maps take their memory from memory.
inline std::string checkDifference(const Application& app, const TableFacts& facts,
                                   std::pmr::memory_resource* memory = std::pmr::get_default_resource())
{
    if (facts.headerFields != app.axes.size()) {
        return "the check found " + std::to_string(facts.headerFields) + " header fields, the loader " +
               std::to_string(app.axes.size()) + " axes";
    }
    // Every loaded column with its count of places and its place among the names' first places.
    struct Column {
        const CellList* cells;
        std::size_t places;
        std::size_t order;
    };
    std::pmr::map<std::string_view, Column, TextLess> loaded(memory);
    for (const auto& [name, cells] : app.columns) loaded.emplace_hint(loaded.end(), name, Column{&cells, 0, 0});
    std::size_t distinct = 0;
    for (const AxisSlot& slot : app.axes) {
        Column& column = loaded.at(slot.name);
        if (column.places++ == 0) column.order = distinct++;
    }
    if (distinct != facts.columns.size() || distinct != facts.columnCount) {
        return "the check found " + std::to_string(facts.columnCount) + " columns and read the texts of " +
               std::to_string(facts.columns.size()) + ", the loader " + std::to_string(distinct);
    }
    // The first pass's counts, which choose the columns the notes name, against the loader's columns.
    std::size_t longest = 0;
    std::size_t repeated = 0;
    std::size_t categorical = 0;
    std::size_t readByNumber = 0;
    for (const auto& [name, column] : loaded) {
        const CellList& cells = *column.cells;
        std::size_t digitValues = 0;
        std::size_t numberLike = 0;
        std::size_t rest = 0;
        for (const Cell& cell : cells) {
            const std::size_t solid = cell.text.find_first_not_of(" \t");
            const char first = solid == std::string::npos ? '\0' : cell.text[solid];
            const bool digit = beginsWithDigit(cell.text);
            digitValues += digit ? 1 : 0;
            numberLike += !digit && ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.');
            rest += digit && expectedNumberLength(cell.text) != cell.text.size() ? 1 : 0;
        }
        longest = std::max(longest, cells.size());
        repeated += column.places > 1 ? 1 : 0;
        categorical += digitValues < cells.size() && (digitValues + numberLike) * 2 >= cells.size() ? 1 : 0;
        readByNumber += rest > 0 && digitValues == cells.size() ? 1 : 0;
    }
    if (recordsOf(facts) != longest) {
        return "the check's longest column has " + std::to_string(recordsOf(facts)) + " values, the loader's " +
               std::to_string(longest);
    }
    if (facts.repeatedColumns != repeated || facts.categoricalColumns != categorical ||
        facts.readByNumberColumns != readByNumber) {
        return "the check counts " + std::to_string(facts.repeatedColumns) + " repeated names, " +
               std::to_string(facts.categoricalColumns) + " categorical columns like numbers and " +
               std::to_string(facts.readByNumberColumns) + " read by leading numbers, the loader " +
               std::to_string(repeated) + ", " + std::to_string(categorical) + " and " + std::to_string(readByNumber);
    }
    for (const auto& [name, column] : loaded) {
        const CheckedColumn& checked = facts.columns[column.order];
        if (checked.number != column.order) return "the check's texts stand out of order";
        const CellList& cells = *column.cells;
        std::size_t digitValues = 0;
        for (const Cell& cell : cells) digitValues += beginsWithDigit(cell.text) ? 1 : 0;
        const auto fault = [&, order = column.order](const std::string& what) {
            return "column " + std::to_string(order) + ": " + what;
        };
        if (!sameText(checked.name, name.substr(0, keptBytes))) return fault("the check keeps the name " + checked.name);
        if (checked.places != column.places) return fault("the check counts " + std::to_string(checked.places) + " places");
        if ((checked.digitValues < checked.values) != isCategorical(cells)) return fault("the kinds differ");
        if (checked.values != cells.size() || checked.digitValues != digitValues) {
            return fault("the check counts " + std::to_string(checked.values) + " values (" +
                         std::to_string(checked.digitValues) + " with a digit first), the loader " +
                         std::to_string(cells.size()) + " (" + std::to_string(digitValues) + ")");
        }
        const std::string valuesFault = valuesDifference(checked, cells, memory);
        if (!valuesFault.empty()) return fault(valuesFault);
    }
    if (distinct == app.axes.size() && facts.records != recordCount(app)) {
        return "the check counts " + std::to_string(facts.records) + " records, the loader " +
               std::to_string(recordCount(app));
    }
    return "";
}
