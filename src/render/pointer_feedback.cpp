// pointer_feedback - what the plot shows under the mouse: the hover band, the swap target, the value read-out
// Also the read-out texts, kept apart from drawing so they can be checked without a window.

#include "render/plot_internal.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "app/application.h"

namespace {

// Decides what the mouse position asks of the plot, and draws it. pointerTarget picks the kind of
// feedback and the nearest shown axis; its answer travels in the frame plan, and
// drawPointerFeedback later hands that axis to the matching drawing function. The read-out texts
// start from whole percents, which are turned into column values and then into category text or
// numbers. A range drag is the exception to the plan's choice of axis: it follows the app's active
// axis instead.
void drawReadout(const Application& app, const std::string& text)
{
    SDL_Surface* image = renderText(readoutStyle(app), text);
    if (image == nullptr) return;
    placeImage(app, image, readoutLeft(app, image->w), static_cast<std::int64_t>(app.mouseY) + readoutBelowMouse);
}

void drawHoverBand(const Application& app, const FramePlan& frame, const ShownAxis& axis)
{
    const std::string& name = *axis.name;
    const int lo = frame.pointer.bandLow;
    const int hi = frame.pointer.bandHigh;

    // A column without cells lights no records, but the read-out and the mark on the axis are
    // still drawn.
    if (axis.cells != nullptr) {
        // The lit records' polylines, found by the plan, are one phase of line drawing.
        drawInBands(app, frame.hoverWork, [&](RowBand band) {
            // A pen carries the band of rows it draws into, so each band makes its own.
            const LinePen pen = highlightPen(app, app.brightGreen, band);
            for (std::size_t r : frame.lit) drawHighlightedPolyline(pen, app, frame, r);
        });
    }
    drawReadout(app, bandReadoutText(app, name, lo, hi));
    // Drawn after the polylines, so the marked stretch of the axis lies over them.
    drawLine(app, axis.x, toPixel(percentToY(app, name, lo)), axis.x, toPixel(percentToY(app, name, hi)),
             app.brightGreen, opaque);
}

void drawSwapTarget(const Application& app, const ShownAxis& axis)
{
    // The button can be held without an axis having been picked up; then there is nothing to swap
    // and no target is shown.
    if (app.activeAxis == -1) return;
    drawLine(app, axis.x, axisTop, axis.x, axisBottom(app), app.brightGreen, opaque);
}

void drawValueFeedback(const Application& app, const ShownAxis& nearest)
{
    // During a range drag the read-out stays with the dragged axis wherever the mouse goes.
    const std::size_t active = static_cast<std::size_t>(app.activeAxis);
    // A negative activeAxis makes active a huge number, so active serves as an index only once
    // this test has held.
    const bool dragging = app.leftButtonDown && app.activeAxis >= 0 && active < app.axes.size();
    const std::string& name = dragging ? app.axes[active].name : *nearest.name;

    drawReadout(app, valueReadoutText(app, name, wholeMousePercent(app, name)));
    if (!dragging) return;

    // The mark shows the pair the press anchored and the release will commit.
    const bool anyOf = pressUsesAnyOfPair(app);
    const double anchor = anyOf ? app.anyOfAnchor : app.allOfAnchor;
    const double current = anyOf ? app.anyOfCurrent : app.allOfCurrent;
    // The dragged axis need not be the one nearest to the mouse, so it is resolved here by its own
    // index instead of being taken from nearest.
    const ShownAxis dragged = resolveAxis(app, active, axisX(app, name));
    // The colours match the committed marks in drawPlot: sky blue for any-of, bright green for
    // all-of. The current value may lie on either side of the anchor.
    drawRangeMark(app, dragged.x, valueRowOn(app, dragged, anchor), valueRowOn(app, dragged, current),
                  anyOf ? app.skyBlue : app.brightGreen);
}

}  // namespace

PointerTarget pointerTarget(const Application& app, std::size_t shownCount)
{
    const PointerTarget nothing = {PointerFeedback::Nothing, 0, 0, 0};
    if (!inPlotBand(app, app.mouseY)) return nothing;
    const std::optional<ShownAxisPlace> nearest = nearestAxis(app, app.mouseX);
    // The ordinal must fit the caller's count of shown axes, because it later indexes frame.shown.
    if (!nearest || static_cast<std::size_t>(nearest->ordinal) >= shownCount) return nothing;
    const std::size_t ordinal = static_cast<std::size_t>(nearest->ordinal);

    // The keys are tested before the button, so a drag with Ctrl or Alt held gives the value
    // read-out and not the swap target.
    if (app.ctrlDown || app.altDown) return {PointerFeedback::ValueReadout, ordinal, 0, 0};
    if (app.leftButtonDown) return {PointerFeedback::SwapTarget, ordinal, 0, 0};
    // Here index is the place in app.axes, while ordinal counts shown axes only; the two differ
    // once an axis to the left is hidden.
    const int t = wholeMousePercent(app, app.axes[nearest->index].name);
    // The band is cut off at the ends of the scale: at t = 0 its low end stays at 0 instead of
    // going negative.
    return {PointerFeedback::HoverBand, ordinal, std::max(t - bandHalfWidth, 0), std::min(t + bandHalfWidth, 100)};
}

void drawPointerFeedback(const Application& app, const FramePlan& frame)
{
    const PointerTarget& target = frame.pointer;
    if (target.feedback == PointerFeedback::Nothing || target.ordinal >= frame.shown.size()) return;
    const ShownAxis& axis = frame.shown[target.ordinal];

    switch (target.feedback) {
    case PointerFeedback::ValueReadout:
        drawValueFeedback(app, axis);
        return;
    case PointerFeedback::SwapTarget:
        drawSwapTarget(app, axis);
        return;
    case PointerFeedback::HoverBand:
        drawHoverBand(app, frame, axis);
        return;
    case PointerFeedback::Nothing:
        return;
    }
}

std::int64_t readoutLeft(const Application& app, int w)
{
    const std::int64_t mouseX = app.mouseX;
    const std::int64_t width = app.windowWidth;
    // In a window 800 wide, a text 100 wide stands on the right while mouseX is below 700 -
    // readoutGapRight; from that column on it moves to the left.
    if (mouseX + w + readoutGapRight < width) return mouseX + readoutGapRight;
    return mouseX - w - readoutGapLeft;
}

std::string valueText(const Application& app, const std::string& name, double value)
{
    const CellList* cells = findColumn(app.columns, name);
    if (cells != nullptr && isCategorical(*cells)) return nearestCategoryText(app, name, value);
    std::ostringstream text;
    // The classic locale keeps the decimal point a dot and adds no digit grouping, whatever the
    // global locale is.
    text.imbue(std::locale::classic());
    // The stream's default precision gives six significant digits, so 1234567 reads 1.23457e+06.
    text << value;
    return text.str();
}

std::string bandReadoutText(const Application& app, const std::string& name, int lo, int hi)
{
    const ColumnRange* range = findColumn(app.columnRanges, name);
    if (range == nullptr) return std::string();
    // If lo stands for 10 and hi for 20, an upright axis reads "10 - 20" and a flipped one "20 -
    // 10".
    const std::string low = valueText(app, name, valueAtPercent(*range, lo));
    const std::string high = valueText(app, name, valueAtPercent(*range, hi));
    // The value at the lower screen edge of the band comes first.
    return isFlipped(app, name) ? high + " - " + low : low + " - " + high;
}

std::string valueReadoutText(const Application& app, const std::string& name, int t)
{
    const ColumnRange* range = findColumn(app.columnRanges, name);
    return range == nullptr ? std::string() : valueText(app, name, valueAtPercent(*range, t));
}
