// plot - outlined text, the axis geometry, and the drawing of the plot area of one frame
// Drawing only reads the Application; all geometry the mouse handling needs lives here too.
// What only the plot's own files share is in plot_internal.h.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// One shown axis where the layout puts it: its index in axes, its ordinal among the shown slots, its x.
struct ShownAxisPlace {
    std::size_t index;
    int ordinal;
    std::int64_t x;
};

// Layout constants of the axes.
constexpr std::int64_t firstAxisX = 32;
constexpr std::int64_t axisTop = 20;
constexpr std::int64_t axisBottomMargin = 80;

// Number of visible slots in axes.
int shownAxisCount(const Application& app);

// Pixels between neighbouring shown axes; windowWidth - 64 for one shown axis, 0 when the window is narrower.
std::int64_t axisSpacing(const Application& app);

// The shown axes left to right, all placed with one spacing: the walk drawing and hit tests share.
std::vector<ShownAxisPlace> shownAxes(const Application& app);

// x of the first shown axis carrying the name; 0 when none does.
std::int64_t axisX(const Application& app, const std::string& name);

// The shown axis nearest to x, the left one on a tie; none when no axis is shown.
std::optional<ShownAxisPlace> nearestAxis(const Application& app, std::int64_t x);

// Row of the axis bottom: windowHeight - 80.
std::int64_t axisBottom(const Application& app);

// True when 20 < y < windowHeight - 80.
bool inPlotBand(const Application& app, std::int64_t y);

// The window row of a percent on an axis of the orientation: 0 at the minimum's end, 100 at the other.
double rowAtPercent(std::int64_t windowHeight, bool flipped, double percent);

// The inverse of rowAtPercent for a whole row: the percent that row stands for on the axis.
double percentAtRow(std::int64_t windowHeight, bool flipped, std::int64_t row);

// The stored mouseY as a percent of the column's axis, 0 at the minimum's end.
double mousePercent(const Application& app, const std::string& name);

// mousePercent truncated toward zero.
int wholeMousePercent(const Application& app, const std::string& name);

// The window row of a percent on the column's axis.
double percentToY(const Application& app, const std::string& name, double percent);

// Top row of the axis names: 15 pixels below the axis bottom.
std::int64_t axisNameTop(const Application& app);

// Left edge of a text of width w centred on x, unclamped (the axis names' hit rectangles use it).
std::int64_t centredLeft(std::int64_t x, int w);

// --- Frame ---

// Draws axes, labels, names, record segments and range marks, then the pointer feedback.
void drawPlot(const Application& app);
