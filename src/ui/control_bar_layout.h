// control_bar_layout - where the control bar's items stand along the bar, from their images' widths alone
// Free of SDL and of the Application: the bar's walk places its items by it, and the launcher sizes the
// window by it before the viewer starts.
#pragma once

#include <cstdint>

// x of the bar's first item, and the room between one item and the next.
constexpr std::int64_t controlBarFirstX = 15;
constexpr std::int64_t controlBarGap = 15;

// The buttons' labels, in the order the bar shows them after the legend.
constexpr const char* controlBarButtonLabels[] = {"Reverse", "Restore", "Flip"};

// The bar's items left to right, each placed by the width of its image.
class ControlBarRow {
public:
    // The left edge of an item whose image is width pixels wide; the row moves past it.
    std::int64_t place(std::int64_t width);

    // Where the next item would stand.
    std::int64_t next() const { return next_; }

    // The right edge of the last item placed; controlBarFirstX - controlBarGap before any.
    std::int64_t rightEdge() const { return next_ - controlBarGap; }

private:
    std::int64_t next_ = controlBarFirstX;
};
