// queries - read-only answers about columns, and the all-of and any-of record filters

#include "data/dataset.h"

#include <algorithm>
#include <cmath>

#include "app/application.h"

namespace {

const char* const notFound = "Not found";

// The column's non-empty list in a range map, or null: an emptied list counts as none.
const RangeList* findRanges(const RangeMap& ranges, const std::string& name)
{
    const RangeList* list = findColumn(ranges, name);
    return list == nullptr || list->empty() ? nullptr : list;
}

bool anyRangeHolds(const RangeList& ranges, double v)
{
    return std::any_of(ranges.begin(), ranges.end(), [v](const ValueRange& range) { return rangeHolds(range, v); });
}

// The all-of test of record r: every column with a cell r and all-of ranges holds its value in one of them.
bool passesAllOf(const std::vector<ColumnFilter>& filters, std::size_t r)
{
    for (const ColumnFilter& column : filters) {
        if (column.allOf == nullptr || r >= column.cells->size()) continue;
        if (!anyRangeHolds(*column.allOf, (*column.cells)[r].value)) return false;
    }
    return true;
}

// The any-of test of record r: no column with a cell r has any-of ranges, or one of them holds its value.
bool passesAnyOf(const std::vector<ColumnFilter>& filters, std::size_t r)
{
    bool metList = false;
    for (const ColumnFilter& column : filters) {
        if (column.anyOf == nullptr || r >= column.cells->size()) continue;
        metList = true;
        if (anyRangeHolds(*column.anyOf, (*column.cells)[r].value)) return true;
    }
    return !metList;
}

}  // namespace

bool isFlipped(const Application& app, const std::string& name)
{
    const bool* flag = findColumn(app.flipped, name);
    return flag != nullptr && *flag;
}

std::string exactValueText(const Application& app, const std::string& name, double x)
{
    const CellList* cells = findColumn(app.columns, name);
    if (cells == nullptr) return notFound;
    for (const Cell& cell : *cells) {
        if (cell.value == x) return cell.text;
    }
    return notFound;
}

std::string nearestCategoryText(const Application& app, const std::string& name, double x)
{
    const CellList* cells = findColumn(app.columns, name);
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
    const ColumnRange* range = findColumn(app.columnRanges, name);
    return range == nullptr ? -1.0 : percentInRange(x, *range);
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
    std::vector<std::uint8_t> passing(recordCount(app), 1);
    markRecordsPassing(recordFilter(app), 0, passing.size(), passing.data());
    return passing;
}

RecordFilter recordFilter(const Application& app)
{
    // Columns without a list of either kind hold no record back, so the tests never visit them.
    RecordFilter filter;
    for (const auto& [name, cells] : app.columns) {
        const ColumnFilter column = {&cells, findRanges(app.allOfRanges, name), findRanges(app.anyOfRanges, name)};
        if (column.allOf != nullptr || column.anyOf != nullptr) filter.columns.push_back(column);
    }
    return filter;
}

void markRecordsPassing(const RecordFilter& filter, std::size_t first, std::size_t end, std::uint8_t* passing)
{
    const std::vector<ColumnFilter>& filters = filter.columns;
    if (filters.empty()) {
        std::fill(passing, passing + (end - first), std::uint8_t{1});
        return;
    }
    for (std::size_t r = first; r < end; ++r) {
        passing[r - first] = passesAllOf(filters, r) && passesAnyOf(filters, r) ? 1 : 0;
    }
}
