// plot_internal - what the plot's own files share within one frame: the frame plan, rows, polylines, read-outs
// Other subsystems use plot.h; these parts change with the way a frame is drawn.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "render/lines.h"
#include "render/plot.h"

// One shown axis as a frame draws it, its column's containers looked up once; null where absent.
struct ShownAxis {
    std::size_t index;
    const std::string* name;
    const CellList* cells;
    const ColumnRange* range;
    const RangeList* allOf;
    const RangeList* anyOf;
    bool flipped;
    std::int64_t x;
};

// What the pointer adds to the plot: nothing, the value read-out (Ctrl or Alt held), the swap target
// (the button held) or the hover band.
enum class PointerFeedback { Nothing, ValueReadout, SwapTarget, HoverBand };

// The pointer's feedback, the shown axis nearest to it (its ordinal among the shown axes), and for the
// hover band its whole percents low to high (0 for the others).
struct PointerTarget {
    PointerFeedback feedback;
    std::size_t ordinal;
    int bandLow;
    int bandHigh;
};

// What every part of one frame shares: the shown axes left to right, each record's filter answer, the
// row of every passing record on every shown axis (rows[k][r] for shown axis k; 0 for the others), the
// pointer's feedback with the records the hover band lights in record order, and, when threads draw
// the lines, each phase's estimated work: segmentWork[k] for the pair from shown axis k, hoverWork for
// the band's polylines.
struct FramePlan {
    std::vector<ShownAxis> shown;
    std::vector<std::uint8_t> passing;
    std::vector<std::vector<Sint16>> rows;
    PointerTarget pointer = {PointerFeedback::Nothing, 0, 0, 0};
    std::vector<std::size_t> lit;
    std::vector<PhaseWork> segmentWork;
    PhaseWork hoverWork;
};

// The slot at index in axes with its column's containers, standing at x.
ShownAxis resolveAxis(const Application& app, std::size_t index, std::int64_t x);

// Resolves the shown axes and the pointer's feedback, evaluates both filters for every record, places
// the passing records on every shown axis and finds the hover band's records, once per frame: on the
// drawing threads when there are any, each a slice of the records, with the same results.
FramePlan planFrame(const Application& app);

// True when record r passes both the all-of and the any-of test in this frame.
bool recordPasses(const FramePlan& frame, std::size_t r);

// valuePercent on a resolved axis, without a lookup by name.
double percentOn(const ShownAxis& axis, double value);

// The pixel row of a value on a resolved axis: the row of its percent, truncated and clamped.
Sint16 valueRowOn(const Application& app, const ShownAxis& axis, double value);

// Left edge of a value label: centred, then kept inside the window, the left edge winning.
std::int64_t labelLeft(const Application& app, std::int64_t x, int w);

// Left edge of an axis name: centred, then kept inside the window, the right edge winning.
std::int64_t nameLeft(const Application& app, std::int64_t x, int w);

// Draws the segments of every passing record from shown axis k (left) to shown axis k + 1 (right), as
// one phase of line drawing.
void drawRecordSegments(const Application& app, const FramePlan& frame, int ordinal);

// Draws record r across all shown axes in colour at alpha 70, without testing the filters.
void drawHighlightedPolyline(const Application& app, const FramePlan& frame, std::size_t r, SDL_Color colour);

// The pen of highlighted polylines in colour, into band.
LinePen highlightPen(const Application& app, SDL_Color colour, RowBand band);

// Draws record r across all shown axes with the pen, without testing the filters; a passing record's
// rows come from the plan.
void drawHighlightedPolyline(const LinePen& pen, const Application& app, const FramePlan& frame, std::size_t r);

// The feedback the pointer asks for over the given number of shown axes.
PointerTarget pointerTarget(const Application& app, std::size_t shownCount);

// Draws the hover band, the swap target or the value read-out with the range under way.
void drawPointerFeedback(const Application& app, const FramePlan& frame);

// Left edge of a read-out of width w: right of the mouse, or left of it where it would reach the edge.
std::int64_t readoutLeft(const Application& app, int w);

// A value as the read-out writes it: the nearest category's text, or the number as a stream writes it.
std::string valueText(const Application& app, const std::string& name, double value);

// The hover band's "low - high" from whole percent lo to hi, lower screen edge first; empty without a ColumnRange.
std::string bandReadoutText(const Application& app, const std::string& name, int lo, int hi);

// The text of the value at whole percent t; empty when the column has no ColumnRange.
std::string valueReadoutText(const Application& app, const std::string& name, int t);
