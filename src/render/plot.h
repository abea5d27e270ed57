// plot - outlined text, the axis geometry, and the drawing of the plot area of one frame
// Drawing only reads the Application; all geometry the mouse handling needs lives here too.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/dataset.h"

struct Application;

// --- Text ---

// The text as letters in fill laid on a rim of the outline colour; null for a null font, an empty
// text or a text too large for a surface. The caller frees the image.
SDL_Surface* renderOutlinedText(TTF_Font* font, const std::string& text, SDL_Color fill,
                                SDL_Color outline, int outlineWidth);

// The image of an axis name as the plot draws it; the hit tests measure the same image.
SDL_Surface* renderAxisName(const Application& app, const std::string& name);

// Blits the whole image with its top-left corner at (x, y), then frees it; null draws nothing.
void placeImage(const Application& app, SDL_Surface* image, std::int64_t x, std::int64_t y);

// --- Geometry ---

// A window coordinate as SDL takes it: truncated toward zero, then clamped to 16 bits.
Sint16 toPixel(double coordinate);
Sint16 toPixel(std::int64_t coordinate);

// The shown axis nearest to an x: its index in axes and its ordinal among the shown slots.
struct AxisPick {
    int index;
    int ordinal;
};

// Layout constants of the axes.
constexpr std::int64_t firstAxisX = 32;
constexpr std::int64_t axisTop = 20;
constexpr std::int64_t axisBottomMargin = 80;

// Number of visible slots in axes.
int shownAxisCount(const Application& app);

// Pixels between neighbouring shown axes; windowWidth - 64 for one shown axis, 0 when the window is narrower.
std::int64_t axisSpacing(const Application& app);

// x of the shown axis with ordinal k.
std::int64_t axisXAt(const Application& app, int ordinal);

// x of the first shown axis carrying the name; 0 when none does.
std::int64_t axisX(const Application& app, const std::string& name);

// The shown axis nearest to x, the left one on a tie; {-1, -1} when none is shown.
AxisPick nearestAxis(const Application& app, std::int64_t x);

// Row of the axis bottom: windowHeight - 80.
std::int64_t axisBottom(const Application& app);

// True when 20 < y < windowHeight - 80.
bool inPlotBand(const Application& app, std::int64_t y);

// The stored mouseY as a percent of the column's axis, 0 at the minimum's end.
double mousePercent(const Application& app, const std::string& name);

// mousePercent truncated toward zero.
int wholeMousePercent(const Application& app, const std::string& name);

// The window row of a percent on the column's axis.
double percentToY(const Application& app, const std::string& name, double percent);

// percentToY for an axis of known orientation.
double percentToRow(std::uint32_t windowHeight, bool flipped, double percent);

// The pixel row of value on the column's axis: percentToY of valuePercent, truncated and clamped.
Sint16 valueRow(const Application& app, const std::string& name, double value);

// Top row of the axis names: 15 pixels below the axis bottom.
std::int64_t axisNameTop(const Application& app);

// Left edge of a text of width w centred on x, unclamped (the axis names' hit rectangles use it).
std::int64_t centredLeft(std::int64_t x, int w);

// Left edge of a value label: centred, then kept inside the window, the left edge winning.
std::int64_t labelLeft(const Application& app, std::int64_t x, int w);

// Left edge of an axis name: centred, then kept inside the window, the right edge winning.
std::int64_t nameLeft(const Application& app, std::int64_t x, int w);

// --- Frame ---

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

// What every part of one frame shares: the shown axes left to right and each record's filter answer.
struct FramePlan {
    std::vector<ShownAxis> shown;
    std::vector<std::uint8_t> passing;
};

// Resolves the shown axes and evaluates both filters for every record, once per frame.
FramePlan planFrame(const Application& app);

// True when record r passes both the all-of and the any-of test in this frame.
bool recordPasses(const FramePlan& frame, std::size_t r);

// valuePercent on a resolved axis, without a lookup by name.
double percentOn(const ShownAxis& axis, double value);

// The pixel row of a value on a resolved axis, as valueRow gives it.
Sint16 rowOn(const Application& app, const ShownAxis& axis, double value);

// An anti-aliased line on screen, its ends passed through toPixel.
void drawLine(const Application& app, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
              SDL_Color colour, Uint8 alpha);

// A range mark at x: the line between the two rows, then a 5-pixel tick across each end.
void drawRangeMark(const Application& app, std::int64_t x, std::int64_t lowRow, std::int64_t highRow,
                   SDL_Color colour);

// Draws axes, labels, names, record segments and range marks, then the pointer feedback.
void drawPlot(const Application& app);

// Draws the segments of every passing record from shown axis k (left) to shown axis k + 1 (right).
void drawRecordSegments(const Application& app, const FramePlan& frame, int ordinal);

// Draws record r across all shown axes in colour at alpha 70, without testing the filters.
void drawHighlightedPolyline(const Application& app, const FramePlan& frame, std::size_t r, SDL_Color colour);

// Draws the hover band, the swap target or the value read-out with the range under way.
void drawPointerFeedback(const Application& app, const FramePlan& frame);

// --- Read-out texts ---

// Left edge of a read-out of width w: right of the mouse, or left of it where it would reach the edge.
std::int64_t readoutLeft(const Application& app, int w);

// A value as the read-out writes it: the nearest category's text, or the number as a stream writes it.
std::string valueText(const Application& app, const std::string& name, double value);

// The hover band's "low - high" from whole percent lo to hi, lower screen edge first; empty without a ColumnRange.
std::string bandReadoutText(const Application& app, const std::string& name, int lo, int hi);

// The text of the value at whole percent t; empty when the column has no ColumnRange.
std::string valueReadoutText(const Application& app, const std::string& name, int t);
