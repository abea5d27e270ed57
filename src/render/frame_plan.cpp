// frame_plan - what every part of a frame shares, worked out once per frame before anything is drawn
// With drawing threads each thread plans a slice of the records and the slices are joined in record
// order, so the plan is the one thread's plan; the threads also count each phase's work for its bands.

#include "render/plot_internal.h"

#include <algorithm>

#include "app/application.h"

namespace {

// What the threads of one plan share: its inputs, the plan they fill in slice by slice, and each
// thread's own lit records and work counts, joined once all have ended.
struct PlanJob {
    const Application* app;
    const RecordFilter* filter;
    FramePlan* frame;
    std::vector<std::vector<std::size_t>>* lit;
    // counts[thread][k]: the pair from shown axis k, the hover band's polylines last; empty when the
    // lines are not drawn by threads.
    std::vector<std::vector<RowWorkCount>>* counts;
    int top;
    int bottom;
};

// The records from first to end - 1 that reach pair k: both columns have a cell for them.
std::size_t pairEnd(const FramePlan& frame, std::size_t k, std::size_t end)
{
    const ShownAxis& left = frame.shown[k];
    const ShownAxis& right = frame.shown[k + 1];
    if (left.cells == nullptr || right.cells == nullptr) return 0;
    return std::min({end, left.cells->size(), right.cells->size()});
}

// The estimated work of the passing records' segments from the slice, pair by pair, and of the lit
// records' polylines.
void countSlice(const FramePlan& frame, const std::vector<std::size_t>& lit, std::size_t first, std::size_t end,
                std::vector<RowWorkCount>& counts)
{
    const std::size_t pairs = frame.shown.size() > 1 ? frame.shown.size() - 1 : 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        const int x1 = toPixel(frame.shown[k].x);
        const int x2 = toPixel(frame.shown[k + 1].x);
        const Sint16* left = frame.rows[k].data();
        const Sint16* right = frame.rows[k + 1].data();
        const std::uint8_t* passing = frame.passing.data();
        RowWorkCount& count = counts[k];
        for (std::size_t r = first, stop = pairEnd(frame, k, end); r < stop; ++r) {
            if (passing[r] != 0) count.addLine(x1, left[r], x2, right[r]);
        }
    }
    RowWorkCount& band = counts[pairs];
    for (std::size_t r : lit) {
        for (std::size_t k = 0; k < pairs; ++k) {
            if (r < pairEnd(frame, k, r + 1)) {
                band.addLine(toPixel(frame.shown[k].x), frame.rows[k][r], toPixel(frame.shown[k + 1].x),
                             frame.rows[k + 1][r]);
            }
        }
    }
}

// One thread's slice of the plan: the filters' answers, the rows on every shown axis and the lit records
// of records first to end - 1, written where the one thread's plan has them.
void planSlice(const void* context, int thread, int threads)
{
    const PlanJob& job = *static_cast<const PlanJob*>(context);
    const Application& app = *job.app;
    FramePlan& frame = *job.frame;
    const std::size_t records = frame.passing.size();
    const std::size_t first = records * static_cast<std::size_t>(thread) / static_cast<std::size_t>(threads);
    const std::size_t end = records * static_cast<std::size_t>(thread + 1) / static_cast<std::size_t>(threads);
    markRecordsPassing(*job.filter, first, end, frame.passing.data() + first);
    const std::uint8_t* passing = frame.passing.data();
    // Each row is worked out once, though two pairs of axes and every drawing thread use it.
    for (std::size_t k = 0; k < frame.shown.size(); ++k) {
        const ShownAxis& axis = frame.shown[k];
        if (axis.cells == nullptr) continue;
        const CellList& cells = *axis.cells;
        Sint16* rows = frame.rows[k].data();
        for (std::size_t r = first, stop = std::min(end, cells.size()); r < stop; ++r) {
            rows[r] = passing[r] != 0 ? valueRowOn(app, axis, cells[r].value) : Sint16{0};
        }
    }
    std::vector<std::size_t>& lit = (*job.lit)[static_cast<std::size_t>(thread)];
    const PointerTarget& pointer = frame.pointer;
    if (pointer.feedback == PointerFeedback::HoverBand && frame.shown[pointer.ordinal].cells != nullptr) {
        const ShownAxis& axis = frame.shown[pointer.ordinal];
        const CellList& cells = *axis.cells;
        for (std::size_t r = first, stop = std::min(end, cells.size()); r < stop; ++r) {
            const double q = percentOn(axis, cells[r].value);
            if (pointer.bandLow <= q && q <= pointer.bandHigh && passing[r] != 0) lit.push_back(r);
        }
    }
    if (job.counts->empty()) return;
    std::vector<RowWorkCount>& counts = (*job.counts)[static_cast<std::size_t>(thread)];
    counts.assign(frame.shown.size() > 1 ? frame.shown.size() : 1, RowWorkCount(job.top, job.bottom));
    countSlice(frame, lit, first, end, counts);
}

}  // namespace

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
    for (const ShownAxisPlace& place : shownAxes(app)) frame.shown.push_back(resolveAxis(app, place.index, place.x));
    frame.pointer = pointerTarget(app, frame.shown.size());
    frame.passing.resize(recordCount(app));
    frame.rows.resize(frame.shown.size());
    for (std::size_t k = 0; k < frame.shown.size(); ++k) {
        if (frame.shown[k].cells != nullptr) frame.rows[k].resize(frame.shown[k].cells->size());
    }

    DrawThreads* threads = app.lineDrawing.threads.get();
    const std::size_t slices = threads == nullptr ? 1 : static_cast<std::size_t>(threads->count());
    const RecordFilter filter = recordFilter(app);
    std::vector<std::vector<std::size_t>> lit(slices);
    std::vector<std::vector<RowWorkCount>> counts(lineThreads(app) != nullptr ? slices : 0);
    const PlanJob job = {
        &app, &filter, &frame, &lit, &counts, static_cast<int>(axisTop), static_cast<int>(axisBottom(app))};
    const ThreadTask task = {planSlice, &job};
    if (threads == nullptr) {
        planSlice(&job, 0, 1);
    } else {
        threads->run(task, frame.passing.size() * (frame.shown.size() + 1));
    }

    for (const std::vector<std::size_t>& part : lit) frame.lit.insert(frame.lit.end(), part.begin(), part.end());
    if (counts.empty()) return frame;
    // A plan the calling thread made alone left the other threads' counts empty.
    const std::size_t phases = frame.shown.size() > 1 ? frame.shown.size() : 1;
    for (std::size_t k = 0; k < phases; ++k) {
        RowWorkCount phase(job.top, job.bottom);
        for (const std::vector<RowWorkCount>& part : counts) {
            if (k < part.size()) phase.add(part[k]);
        }
        if (k + 1 < phases) {
            frame.segmentWork.push_back(phase.work());
        } else {
            frame.hoverWork = phase.work();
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
