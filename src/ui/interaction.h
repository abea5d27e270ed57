// interaction - the control bar, the commands, mouse range selection and the mouse handlers
// Events change state here; the plot draws from that state in the next frame.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/control_bar_layout.h"

struct Application;

// --- Control bar ---

// What a control-bar item is.
enum class ControlBarItemKind { None, Legend, Reverse, Restore, Flip };

// An item of the control bar; name is the column of a legend entry.
struct ControlBarItem {
    ControlBarItemKind kind;
    std::string name;
};

// Where a clickable text lies: its top-left corner and the size of its image.
struct TextRect {
    std::int64_t x;
    std::int64_t y;
    int w;
    int h;
};

// What the layout walk hands each item: the item, its rectangle, and its image, freed after the visit.
using ControlBarVisit = std::function<void(const ControlBarItem&, const TextRect&, SDL_Surface*)>;

// Rows from the bar's top row down to the window's bottom.
constexpr std::int64_t controlBarAboveBottom = 30;

// Top row of every item of the bar: controlBarAboveBottom rows above the window's bottom.
std::int64_t controlBarTop(const Application& app);

// True when left < x < left + w and top < y < top + h: a text's first column and row do not count.
bool strictlyInside(const TextRect& rect, std::int64_t x, std::int64_t y);

// Lays the bar out left to right, rendering every item; an item without an image takes no room.
void walkControlBar(const Application& app, const ControlBarVisit& visit);

// True when some slot of the column's name is hidden.
bool isColumnHidden(const Application& app, const std::string& name);

// Draws the legend entries and the three buttons along the bottom of the window.
void drawControlBar(const Application& app);

// The item whose rectangle strictly holds (x, y); kind None when no item does.
ControlBarItem controlBarItemAt(const Application& app, std::int64_t x, std::int64_t y);

// --- Commands ---

// Reverses the order of all slots of axes.
void reverseAxes(Application& app);

// File order, every axis shown, nothing flipped, all-of ranges cleared; any-of ranges stay.
void restoreAxes(Application& app);

// Negates every flip flag.
void flipAllAxes(Application& app);

// Negates the visible flag of the first slot carrying the name.
void toggleColumnVisible(Application& app, const std::string& name);

// Negates the column's flip flag; creates no entry.
void toggleAxisFlip(Application& app, const std::string& name);

// Exchanges two slots of axes.
void swapAxes(Application& app, std::size_t first, std::size_t second);

// --- Range selection ---

// How near to a range end a press must be to take the range up: 5 percent of span.
double grabTolerance(double span);

// At a press with Ctrl or Alt: anchors the chosen pair, or takes up a range whose end is near.
void beginRangeDrag(Application& app);

// At a motion during a range drag: moves the current end (Ctrl first).
void trackRangeDrag(Application& app);

// At a release with Ctrl or Alt: appends [smaller end, larger end] to the chosen list (Alt first).
void commitRangeDrag(Application& app);

// Removes every range of the column, in both maps, that holds the mouse value.
void clearRangesAt(Application& app, const std::string& name);

// --- Mouse handlers ---

// Left press: arms a drag on the nearest axis when the mouse is in the plot band.
void onMouseButtonDown(Application& app, std::int32_t x);

// Motion: tracks a range drag.
void onMouseMotion(Application& app);

// Release: axis names, then the control bar, then a swap or a commit; ends the drag.
void onMouseButtonUp(Application& app, std::int32_t x, std::int32_t y, bool left);
