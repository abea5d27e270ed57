// plot - outlined text, the axis geometry, and the drawing of the plot area of one frame
// Drawing only reads the Application; all geometry the mouse handling needs lives here too.
// What only the plot's own files share is in plot_internal.h.
#pragma once

#include <SDL.h>
#include "engine/sdl_limits.h"
#include "engine/text_library.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Application;

// --- Text ---

// Point sizes of the fonts: uiFont's (axis names, legend, buttons), labelFont's and readoutFont's.
constexpr int uiPointSize = 13;
constexpr int labelPointSize = 11;
constexpr int readoutPointSize = 13;

// Rim widths of the texts: the value labels' in labelFont, the read-outs' in readoutFont, and every
// other text's in uiFont. Each font's outlined twin is opened with its width.
constexpr int labelRimWidth = 1;
constexpr int readoutRimWidth = 2;
constexpr int uiRimWidth = 1;

// How one kind of text is drawn: its font, the letters' colour, the colour and width of their rim, and
// the font's outlined twin that renders the rim (null where there is none).
struct TextStyle {
    TTF_Font* font;
    SDL_Color fill;
    SDL_Color outline;
    int outlineWidth;
    TTF_Font* rimFont;
};

// The value labels at the axis ends.
TextStyle labelStyle(const Application& app);

// The axis names; their hit tests measure in it too.
TextStyle nameStyle(const Application& app);

// The read-outs next to the mouse.
TextStyle readoutStyle(const Application& app);

// The legend entry of a shown column.
TextStyle shownLegendStyle(const Application& app);

// The legend entry of a hidden column.
TextStyle hiddenLegendStyle(const Application& app);

// The legend entry of a column, shown or hidden.
TextStyle legendStyle(const Application& app, bool hidden);

// The buttons "Reverse", "Restore" and "Flip".
TextStyle buttonStyle(const Application& app);

// True when SDL_ttf's blended render of the text in the font, at the font's outline, writes only inside
// its image; false when a glyph reaching left of the image in its first rows would be written before it.
bool ttfRenderStaysInImage(TTF_Font* font, const std::string& text);

// The text as letters in fill laid on a rim of the outline colour; null for a null font, an empty
// text, a text too large for a surface or one SDL_ttf would write outside its image. The caller frees
// the image.
SDL_Surface* renderOutlinedText(TTF_Font* font, const std::string& text, SDL_Color fill, SDL_Color outline,
                                int outlineWidth);

// The text's image in the style, byte for byte as renderOutlinedText makes it, the rim rendered from the
// twin when the style has one of its width; drawing and measuring both use it.
SDL_Surface* renderText(const TextStyle& style, const std::string& text);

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

// x of the first shown axis; as much room is kept right of the last one.
constexpr std::int64_t firstAxisX = 32;
// Row of every axis's upper end.
constexpr std::int64_t axisTop = 20;
// Rows between an axis's lower end and the window's bottom.
constexpr std::int64_t axisBottomMargin = 80;
// Rows from the axis bottom down to the axis names' top.
constexpr std::int64_t nameBelowAxis = 15;
// Top row of the value labels at the upper axis ends.
constexpr std::int64_t topLabelY = 4;
// A range mark's ticks reach this far either side of its axis.
constexpr std::int64_t tickHalfWidth = 2;
// The hover band spans the whole percents this far either side of the mouse's.
constexpr int bandHalfWidth = 4;
// A read-out stands this far right of the mouse, or this far left of it near the window's edge, and
// this far below it.
constexpr std::int64_t readoutGapRight = 22;
constexpr std::int64_t readoutGapLeft = 12;
constexpr std::int64_t readoutBelowMouse = 10;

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

// --- Picture ---

// Pixels as 8-bit red, green and blue, three bytes each, rows from the top.
struct RgbImage {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> rgb;
};

// The surface's pixels in RGB (the surface locked while read); empty for a null surface.
RgbImage surfaceRgb(SDL_Surface* surface);

// The bytes of a PNG file holding the image as 8-bit RGB; empty, with failure saying why, when it cannot.
std::string encodePng(const RgbImage& image, std::string& failure);

// --- Frame ---

// Draws axes, labels, names, record segments and range marks, then the pointer feedback.
void drawPlot(const Application& app);
