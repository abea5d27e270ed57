// check_agreement - whether the launcher's table check and the viewer's loader read the same bytes alike
// Header only and free of GoogleTest: the launcher's tests and the data file fuzzer share it.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "launcher.h"

// The first way the check's facts differ from the loaded table: the header's fields, every column's name,
// places, kind, values and values beginning with a digit (which show every dropped or shifted field), and,
// when no name repeats, the records. Empty when they agree.
inline std::string checkDifference(const Application& app, const TableFacts& facts)
{
    if (facts.headerFields != app.axes.size()) {
        return "the check found " + std::to_string(facts.headerFields) + " header fields, the loader " +
               std::to_string(app.axes.size()) + " axes";
    }
    // The loader's columns in the order of their names' first places, with the count of places.
    std::vector<const std::string*> names;
    std::map<std::string, std::size_t> places;
    for (const AxisSlot& slot : app.axes) {
        if (places[slot.name]++ == 0) names.push_back(&slot.name);
    }
    if (names.size() != facts.columns.size()) {
        return "the check found " + std::to_string(facts.columns.size()) + " columns, the loader " +
               std::to_string(names.size());
    }
    for (std::size_t c = 0; c < names.size(); ++c) {
        const std::string& name = *names[c];
        const CheckedColumn& checked = facts.columns[c];
        const CellList& cells = app.columns.at(name);
        std::size_t digitValues = 0;
        for (const Cell& cell : cells) digitValues += beginsWithDigit(cell.text) ? 1 : 0;
        const std::string where = "column " + std::to_string(c) + ": ";
        if (checked.name != name.substr(0, keptBytes)) return where + "the check keeps the name " + checked.name;
        if (checked.places != places[name]) return where + "the check counts " + std::to_string(checked.places) + " places";
        if ((checked.firstOther.line != 0) != isCategorical(cells)) return where + "the kinds differ";
        if (checked.values != cells.size() || checked.digitValues != digitValues) {
            return where + "the check counts " + std::to_string(checked.values) + " values (" +
                   std::to_string(checked.digitValues) + " with a digit first), the loader " +
                   std::to_string(cells.size()) + " (" + std::to_string(digitValues) + ")";
        }
    }
    if (names.size() == app.axes.size() && facts.records != recordCount(app)) {
        return "the check counts " + std::to_string(facts.records) + " records, the loader " +
               std::to_string(recordCount(app));
    }
    return "";
}
