// range_selection - marking, taking up and removing value ranges on an axis with the mouse
// Presses and releases prefer Alt's pair, motion prefers Ctrl's; the two differ only with both keys held.

#include "ui/interaction.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/application.h"
#include "render/plot.h"

namespace {

constexpr double snapLowPercent = 2;
constexpr double snapHighPercent = 98;
constexpr double grabPercent = 5;

// One drag's fixed and moving end, and the map its range goes to.
struct DragPair {
    double& anchor;
    double& current;
    RangeMap& ranges;
};

DragPair allOfPair(Application& app)
{
    return {app.allOfAnchor, app.allOfCurrent, app.allOfRanges};
}

DragPair anyOfPair(Application& app)
{
    return {app.anyOfAnchor, app.anyOfCurrent, app.anyOfRanges};
}

// The pair a press or a release works on.
DragPair pressPair(Application& app)
{
    return pressUsesAnyOfPair(app) ? anyOfPair(app) : allOfPair(app);
}

// The pair a motion moves: Ctrl first.
DragPair motionPair(Application& app)
{
    return app.ctrlDown ? allOfPair(app) : anyOfPair(app);
}

// The column a drag works on and its ColumnRange.
struct DragColumn {
    const std::string* name;
    const ColumnRange* range;
};

// The column of the axis the left button went down on; both null when no drag is armed or the column
// has no ColumnRange, and the operation does nothing.
DragColumn dragColumn(const Application& app)
{
    if (app.activeAxis < 0 || static_cast<std::size_t>(app.activeAxis) >= app.axes.size()) return {nullptr, nullptr};
    const std::string& name = app.axes[static_cast<std::size_t>(app.activeAxis)].name;
    const ColumnRange* range = findColumn(app.columnRanges, name);
    if (range == nullptr) return {nullptr, nullptr};
    return {&name, range};
}

// The mouse value on the column in whole-percent steps: min + span / 100 * t.
double valueAtMouse(const Application& app, const std::string& name, const ColumnRange& range)
{
    return valueAtPercent(range, wholeMousePercent(app, name));
}

// The mouse value snapped to min at or below 2 percent and to max at or above 98.
double snappedValueAtMouse(const Application& app, const std::string& name, const ColumnRange& range)
{
    const double v = valueAtMouse(app, name, range);
    // A column of zero span has no ends to snap to; its every value is its minimum.
    if (range.max == range.min) return v;
    const double q = percentInRange(v, range);
    if (q <= snapLowPercent) return range.min;
    if (q >= snapHighPercent) return range.max;
    return v;
}

}  // namespace

double grabTolerance(double span)
{
    const double tolerance = span * grabPercent / 100;
    // A span near the largest double overflows when multiplied first; that would make every range grabbable.
    if (std::isinf(tolerance) && !std::isinf(span)) return span / 100 * grabPercent;
    return tolerance;
}

void beginRangeDrag(Application& app)
{
    const DragColumn column = dragColumn(app);
    if (column.name == nullptr) return;
    const ColumnRange& range = *column.range;
    const double v = valueAtMouse(app, *column.name, range);
    const DragPair pair = pressPair(app);
    pair.anchor = v;
    pair.current = v;

    RangeList* list = findColumn(pair.ranges, *column.name);
    if (list == nullptr) return;
    const double g = grabTolerance(range.max - range.min);
    RangeList& ranges = *list;
    for (auto taken = ranges.begin(); taken != ranges.end(); ++taken) {
        // In a range narrower than twice the tolerance the low end wins.
        if (taken->low - g <= v && v <= taken->low + g) {
            pair.anchor = taken->high;
        } else if (taken->high - g <= v && v <= taken->high + g) {
            pair.anchor = taken->low;
        } else {
            continue;
        }
        // The range is out of its list from the press on; a drag that ends without a commit loses it.
        ranges.erase(taken);
        return;
    }
}

void trackRangeDrag(Application& app)
{
    const DragColumn column = dragColumn(app);
    if (column.name == nullptr) return;
    motionPair(app).current = snappedValueAtMouse(app, *column.name, *column.range);
}

void commitRangeDrag(Application& app)
{
    const DragColumn column = dragColumn(app);
    if (column.name == nullptr) return;
    const double w = snappedValueAtMouse(app, *column.name, *column.range);
    const DragPair pair = pressPair(app);
    RangeList* list = findColumn(pair.ranges, *column.name);
    if (list == nullptr) return;
    // The anchor is whatever the last press wrote, even when this drag began without a modifier.
    list->push_back({std::min(w, pair.anchor), std::max(w, pair.anchor)});
}

void clearRangesAt(Application& app, const std::string& name)
{
    const ColumnRange* range = findColumn(app.columnRanges, name);
    if (range == nullptr) return;
    const double v = valueAtMouse(app, name, *range);
    for (RangeMap* map : {&app.allOfRanges, &app.anyOfRanges}) {
        RangeList* ranges = findColumn(*map, name);
        if (ranges == nullptr) continue;
        ranges->erase(std::remove_if(ranges->begin(), ranges->end(),
                                     [v](const ValueRange& held) { return rangeHolds(held, v); }),
                      ranges->end());
    }
}
