// frame_plan - what every part of one frame shares: the shown axes resolved, the filter answers, the rows
// drawPlot makes it once at the start of a frame; the axes, the polylines and the feedback all read it.

#include "render/plot_internal.h"

#include "app/application.h"

ShownAxis resolveAxis(const Application& app, std::size_t index, std::int64_t x)
{
    const std::string& name = app.axes[index].name;
    return {index,
            &name,
            findColumn(app.columns, name),
            findColumn(app.columnRanges, name),
            findColumn(app.allOfRanges, name),
            findColumn(app.anyOfRanges, name),
            isFlipped(app, name),
            x};
}

FramePlan planFrame(const Application& app)
{
    FramePlan frame;
    frame.passing = recordsPassing(app);
    for (const ShownAxisPlace& place : shownAxes(app)) frame.shown.push_back(resolveAxis(app, place.index, place.x));
    // Each row is worked out once, though two pairs of axes and every drawing thread use it.
    frame.rows.resize(frame.shown.size());
    for (std::size_t k = 0; k < frame.shown.size(); ++k) {
        const ShownAxis& axis = frame.shown[k];
        if (axis.cells == nullptr) continue;
        const CellList& cells = *axis.cells;
        std::vector<Sint16>& rows = frame.rows[k];
        rows.assign(cells.size(), 0);
        for (std::size_t r = 0; r < cells.size(); ++r) {
            if (recordPasses(frame, r)) rows[r] = valueRowOn(app, axis, cells[r].value);
        }
    }
    return frame;
}

bool recordPasses(const FramePlan& frame, std::size_t r)
{
    return r < frame.passing.size() && frame.passing[r] != 0;
}

double percentOn(const ShownAxis& axis, double value)
{
    // The answer valuePercent gives for a column without a ColumnRange.
    if (axis.range == nullptr) return -1.0;
    return percentInRange(value, *axis.range);
}

Sint16 valueRowOn(const Application& app, const ShownAxis& axis, double value)
{
    return toPixel(rowAtPercent(app.windowHeight, axis.flipped, percentOn(axis, value)));
}
