// check_agreement - whether the launcher's table check and the viewer's loader read the same bytes alike
// Header only and free of GoogleTest: the launcher's tests and the data file fuzzer share it.
#pragma once

#include <cstddef>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>

#include "app/application.h"
#include "expected_table.h"
#include "launcher.h"

// The first way the check's facts differ from the loaded table: the header's fields, every column's name,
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
    if (distinct != facts.columns.size()) {
        return "the check found " + std::to_string(facts.columns.size()) + " columns, the loader " +
               std::to_string(distinct);
    }
    for (const auto& [name, column] : loaded) {
        const CheckedColumn& checked = facts.columns[column.order];
        const CellList& cells = *column.cells;
        std::size_t digitValues = 0;
        for (const Cell& cell : cells) digitValues += beginsWithDigit(cell.text) ? 1 : 0;
        const auto fault = [&, order = column.order](const std::string& what) {
            return "column " + std::to_string(order) + ": " + what;
        };
        if (!sameText(checked.name, name.substr(0, keptBytes))) return fault("the check keeps the name " + checked.name);
        if (checked.places != column.places) return fault("the check counts " + std::to_string(checked.places) + " places");
        if ((checked.firstOther.line != 0) != isCategorical(cells)) return fault("the kinds differ");
        if (checked.values != cells.size() || checked.digitValues != digitValues) {
            return fault("the check counts " + std::to_string(checked.values) + " values (" +
                         std::to_string(checked.digitValues) + " with a digit first), the loader " +
                         std::to_string(cells.size()) + " (" + std::to_string(digitValues) + ")");
        }
    }
    if (distinct == app.axes.size() && facts.records != recordCount(app)) {
        return "the check counts " + std::to_string(facts.records) + " records, the loader " +
               std::to_string(recordCount(app));
    }
    return "";
}
