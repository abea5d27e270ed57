// filter_rule - the record filter written out step by step, the oracle the filter and frame tests hold
// the program's one filter against
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/application.h"

// Record r passes when every column with a cell r and a non-empty all-of list holds its value in one of
// those ranges, and, when some column with a cell r has a non-empty any-of list, one of those holds it.
inline bool passesTheFilterRule(const Application& app, std::size_t r)
{
    bool allOf = true;
    bool metAnyOfList = false;
    bool inAnyOf = false;
    for (const auto& [name, cells] : app.columns) {
        if (r >= cells.size()) continue;
        const double v = cellValue(app, name, r);
        const auto holds = [v](const RangeList& list) {
            for (const ValueRange& range : list) {
                if (range.low <= v && v <= range.high) return true;
            }
            return false;
        };
        const auto allOfList = app.allOfRanges.find(name);
        if (allOfList != app.allOfRanges.end() && !allOfList->second.empty() && !holds(allOfList->second)) {
            allOf = false;
        }
        const auto anyOfList = app.anyOfRanges.find(name);
        if (anyOfList != app.anyOfRanges.end() && !anyOfList->second.empty()) {
            metAnyOfList = true;
            if (holds(anyOfList->second)) inAnyOf = true;
        }
    }
    return allOf && (!metAnyOfList || inAnyOf);
}

// The rule's answer for every record, 1 for a record that passes.
inline std::vector<std::uint8_t> recordsPassingTheRule(const Application& app)
{
    std::vector<std::uint8_t> passing;
    for (std::size_t r = 0; r < recordCount(app); ++r) passing.push_back(passesTheFilterRule(app, r) ? 1 : 0);
    return passing;
}
