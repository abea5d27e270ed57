// queries - read-only answers about columns, and the all-of and any-of record filters

#include "data/dataset.h"

#include <algorithm>
#include <cmath>

#include "app/application.h"

namespace {

const char* const notFound = "Not found";

// Null when the column does not exist; lookups never add a key.
const CellList* findCells(const Application& app, const std::string& name)
{
    const auto found = app.columns.find(name);
    return found == app.columns.end() ? nullptr : &found->second;
}

// The column's non-empty list in a range map, or null.
const RangeList* findRanges(const RangeMap& ranges, const std::string& name)
{
    const auto found = ranges.find(name);
    return found == ranges.end() || found->second.empty() ? nullptr : &found->second;
}

bool anyRangeHolds(const RangeList& ranges, double v)
{
    return std::any_of(ranges.begin(), ranges.end(), [v](const ValueRange& range) { return rangeHolds(range, v); });
}

}  // namespace

bool isFlipped(const Application& app, const std::string& name)
{
    const auto found = app.flipped.find(name);
    return found != app.flipped.end() && found->second;
}

double cellValue(const Application& app, const std::string& name, std::size_t r)
{
    const CellList* cells = findCells(app, name);
    if (cells == nullptr || r >= cells->size()) return -1.0;
    return (*cells)[r].value;
}

bool passesAllOf(const Application& app, std::size_t r)
{
    for (const auto& [name, cells] : app.columns) {
        if (r >= cells.size()) continue;
        const RangeList* ranges = findRanges(app.allOfRanges, name);
        if (ranges != nullptr && !anyRangeHolds(*ranges, cells[r].value)) return false;
    }
    return true;
}

bool passesAnyOf(const Application& app, std::size_t r)
{
    bool metList = false;
    for (const auto& [name, cells] : app.columns) {
        if (r >= cells.size()) continue;
        const RangeList* ranges = findRanges(app.anyOfRanges, name);
        if (ranges == nullptr) continue;
        metList = true;
        if (anyRangeHolds(*ranges, cells[r].value)) return true;
    }
    return !metList;
}

std::string exactValueText(const Application& app, const std::string& name, double x)
{
    const CellList* cells = findCells(app, name);
    if (cells == nullptr) return notFound;
    for (const Cell& cell : *cells) {
        if (cell.value == x) return cell.text;
    }
    return notFound;
}

std::string nearestCategoryText(const Application& app, const std::string& name, double x)
{
    const CellList* cells = findCells(app, name);
    if (cells == nullptr) return notFound;
    const Cell* nearest = nullptr;
    double best = -1.0;
    for (const Cell& cell : *cells) {
        if (std::fabs(x - cell.value) < std::fabs(x - best)) {
            nearest = &cell;
            best = cell.value;
        }
    }
    return nearest == nullptr ? notFound : nearest->text;
}

double valuePercent(const Application& app, const std::string& name, double x)
{
    const auto found = app.columnRanges.find(name);
    if (found == app.columnRanges.end()) return -1.0;
    return percentInRange(x, found->second);
}

double percentInRange(double x, const ColumnRange& range)
{
    // A column whose values are all equal stands at the middle of its axis.
    if (range.min == range.max) return 50.0;
    return (x - range.min) / (range.max - range.min) * 100;
}

double valueAtPercent(const ColumnRange& range, double p)
{
    return range.min + (range.max - range.min) / 100 * p;
}

bool rangeHolds(const ValueRange& range, double v)
{
    return range.low <= v && v <= range.high;
}

std::size_t recordCount(const Application& app)
{
    std::size_t count = 0;
    for (const auto& [name, cells] : app.columns) count = std::max(count, cells.size());
    return count;
}

std::vector<std::uint8_t> recordsPassing(const Application& app)
{
    // Per record: failed an all-of column, met an any-of list, lay in an any-of range.
    enum : std::uint8_t { failedAllOf = 1, metAnyOf = 2, inAnyOf = 4 };
    std::vector<std::uint8_t> state(recordCount(app), 0);
    for (const auto& [name, cells] : app.columns) {
        if (const RangeList* ranges = findRanges(app.allOfRanges, name)) {
            for (std::size_t r = 0; r < cells.size(); ++r) {
                if (!anyRangeHolds(*ranges, cells[r].value)) state[r] |= failedAllOf;
            }
        }
        if (const RangeList* ranges = findRanges(app.anyOfRanges, name)) {
            for (std::size_t r = 0; r < cells.size(); ++r) {
                state[r] |= metAnyOf;
                if (anyRangeHolds(*ranges, cells[r].value)) state[r] |= inAnyOf;
            }
        }
    }
    std::vector<std::uint8_t> passing(state.size());
    for (std::size_t r = 0; r < state.size(); ++r) {
        const bool allOf = (state[r] & failedAllOf) == 0;
        const bool anyOf = (state[r] & metAnyOf) == 0 || (state[r] & inAnyOf) != 0;
        passing[r] = allOf && anyOf ? 1 : 0;
    }
    return passing;
}
