// plot_frame - one frame of the plot area: the axes with their labels, names and range marks
// The frame's shared state (shown axes, filter answers) is built once here and handed to every part.

#include "render/plot_internal.h"

#include "app/application.h"

namespace {


// Draws one frame of the plot from a single plan. drawPlot gets the plan from planFrame, then
// walks the shown axes from left to right, putting down text, the segments to the next axis, the
// axis line and its range marks, and ends with the pointer's feedback on top. The helpers share
// one path to the screen: values become rows through a resolved axis, and coordinates become
// pixels just before a pen draws them. Phases of line drawing run on the drawing threads where
// these may be used, otherwise on the calling thread.
void drawValueLabel(const Application& app, const std::string& text, std::int64_t x, std::int64_t y)
{
    SDL_Surface* image = renderText(labelStyle(app), text);
    if (image == nullptr) return;
    placeImage(app, image, labelLeft(app, x, image->w), y);
}

void drawAxisName(const Application& app, const std::string& name, std::int64_t x)
{
    SDL_Surface* image = renderText(nameStyle(app), name);
    if (image == nullptr) return;
    // placeImage frees the surface after the blit, so image must be neither used nor freed after
    // this call.
    placeImage(app, image, nameLeft(app, x, image->w), axisNameTop(app));
}

void drawRangeMarks(const Application& app, const ShownAxis& axis, const RangeList* ranges, SDL_Color colour)
{
    if (ranges == nullptr) return;
    for (const ValueRange& range : *ranges) {
        // On a flipped axis the low value can land above the high one. drawRangeMark joins the two
        // rows and puts a tick at each, so their order does not matter.
        drawRangeMark(app, axis.x, valueRowOn(app, axis, range.low), valueRowOn(app, axis, range.high), colour);
    }
}

}  // namespace

ShownAxis resolveAxis(const Application& app, std::size_t index, std::int64_t x)
{
    const std::string& name = app.axes[index].name;
    // The result points into app.axes and the app's column containers, so it holds only while
    // those stay unchanged. index is not checked here; drawValueFeedback tests it against
    // app.axes.size() first.
    return {index,
            &name,
            findColumn(app.columns, name),
            findColumn(app.columnRanges, name),
            findColumn(app.allOfRanges, name),
            findColumn(app.anyOfRanges, name),
            isFlipped(app, name),
            x};
}

bool recordPasses(const FramePlan& frame, std::size_t r)
{
    // A record beyond the filter answers counts as failing, so any r may be asked about.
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

LinePen linePen(const Application& app, SDL_Color colour, Uint8 alpha, RowBand band)
{
    return LinePen(app.screen, colour, alpha, app.lineDrawing.drawer, BlendPath::Sse2, band);
}

void drawLine(const LinePen& pen, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    // Coordinates stay 64-bit up to this point, so sums such as x - tickHalfWidth are finished
    // before toPixel narrows them.
    pen.draw(toPixel(x1), toPixel(y1), toPixel(x2), toPixel(y2));
}

void drawLine(const Application& app, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
              SDL_Color colour, Uint8 alpha)
{
    drawLine(linePen(app, colour, alpha), x1, y1, x2, y2);
}

DrawThreads* lineThreads(const Application& app)
{
    DrawThreads* threads = app.lineDrawing.threads.get();
    // Lines that go to aalineRGBA are drawn whole, by this thread alone.
    if (threads == nullptr || app.lineDrawing.drawer != LineDrawer::Own || !ownsLineSurface(app.screen)) {
        return nullptr;
    }
    return threads;
}

void runLinePhase(const Application& app, const PhaseWork& work, LinePhase phase)
{
    DrawThreads* threads = lineThreads(app);
    if (threads == nullptr) {
        // A single call with every row covers the whole phase, so the work estimate is not
        // consulted.
        phase.draw(phase.context, everyRow);
        return;
    }
    threads->run(app.screen, work, phase);
}

void drawRangeMark(const Application& app, std::int64_t x, std::int64_t lowRow, std::int64_t highRow,
                   SDL_Color colour)
{
    drawLine(app, x, lowRow, x, highRow, colour, opaque);
    drawLine(app, x - tickHalfWidth, lowRow, x + tickHalfWidth, lowRow, colour, opaque);
    drawLine(app, x - tickHalfWidth, highRow, x + tickHalfWidth, highRow, colour, opaque);
}

void drawPlot(const Application& app)
{
    const FramePlan frame = planFrame(app);
    const std::int64_t bottom = axisBottom(app);
    // The axis a swap is being dragged from shows no marks, so the user sees which one moves.
    const bool swapping = !app.ctrlDown && !app.altDown;

    for (std::size_t k = 0; k < frame.shown.size(); ++k) {
        const ShownAxis& axis = frame.shown[k];
        const std::string& name = *axis.name;
        if (axis.range != nullptr) {
            // Each end is labelled with the value drawn there.
            const double bottomValue = axis.flipped ? axis.range->max : axis.range->min;
            // With a range of 0 to 50, an upright axis has 0 at the bottom and 50 at the top; a
            // flipped one has them the other way round.
            const double topValue = axis.flipped ? axis.range->min : axis.range->max;
            drawValueLabel(app, exactValueText(app, name, bottomValue), axis.x, bottom);
            drawValueLabel(app, exactValueText(app, name, topValue), axis.x, topLabelY);
        }
        drawAxisName(app, name, axis.x);
        // Segments go down before this axis's line, and those from the left neighbour came in the
        // previous pass, so the line lies over both. The last axis has no right neighbour: with
        // three shown, only k = 0 and k = 1 draw segments.
        if (k + 1 < frame.shown.size()) drawRecordSegments(app, frame, static_cast<int>(k));

        // activeAxis counts within app.axes, so it is compared with axis.index and not with k. The
        // sign test comes first because a negative value would turn into a huge unsigned one.
        const bool active = app.activeAxis >= 0 && axis.index == static_cast<std::size_t>(app.activeAxis);
        if (active && swapping) {
            drawLine(app, axis.x, axisTop, axis.x, bottom, app.brightGreen, opaque);
            continue;
        }
        drawLine(app, axis.x, axisTop, axis.x, bottom, app.darkGreen, opaque);
        drawRangeMarks(app, axis, axis.allOf, app.brightGreen);
        drawRangeMarks(app, axis, axis.anyOf, app.skyBlue);
    }

    drawPointerFeedback(app, frame);
}
