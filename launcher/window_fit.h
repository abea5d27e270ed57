// window_fit - the window's width for a table when no size is asked: wide enough for the whole control bar
// and for each axis's name between its neighbours, within the display
// The bar is laid out by the viewer's own row and its texts measured as the viewer renders them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The width the launcher opens the viewer with when it has no cause to choose another.
constexpr std::uint32_t defaultWindowWidth = 1000;

// Bytes of a column name the fit measures; the rest of a longer name is left out.
constexpr std::size_t measuredNameBytes = 1024;

// What the fit needs of a table's header, read with bounded memory for a display of a given width: how many
// places and distinct names it has, its first places' names in header order (as many as could make the
// axes' spacing matter), and its smallest distinct names in byte order (as many as the bar can show), each
// cut to measuredNameBytes.
struct HeaderNames {
    std::size_t places = 0;
    std::size_t distinctNames = 0;
    std::vector<std::string> firstPlaces;
    std::vector<std::string> smallestNames;
    // More distinct names follow in byte order than smallestNames holds.
    bool moreNames = false;
};

// The header of a table's bytes, as the viewer's loader cuts it, for a display displayWidth wide.
HeaderNames headerNames(std::string_view bytes, std::uint32_t displayWidth);

// The header of the regular file at path, read up to its first line end; false when it cannot be read.
bool headerNamesOfFile(const std::string& path, std::uint32_t displayWidth, HeaderNames& names);

// A text's width as the viewer draws it in the bar's and the axis names' style; -1 when the viewer draws it
// without an image, and then it takes no room.
using TextWidth = std::function<std::int64_t(const std::string&)>;

// The width chosen, and what of the bar falls off the window's right edge when even the display cannot
// hold it: how many column names and which buttons, by their labels.
struct WindowFit {
    std::uint32_t width = defaultWindowWidth;
    std::size_t namesOff = 0;
    std::vector<std::string> buttonsOff;
};

// The width that holds the whole bar with controlBarFirstX to spare on the right and gives each axis's name
// its spacing: at least defaultWindowWidth, at most displayWidth. Widths stop being measured once the bar or
// the axes need more than displayWidth.
WindowFit fitWindow(const HeaderNames& names, std::uint32_t displayWidth, const TextWidth& width);

// The line telling what of the bar falls off the window; empty when nothing does.
std::string barOffEdgeLine(const WindowFit& fit);

// Measures texts as the viewer draws its axis names, legend and buttons: the font file at the viewer's point
// size with its rim.
class ViewerTextWidth {
public:
    explicit ViewerTextWidth(const std::string& fontFile);
    ~ViewerTextWidth();
    ViewerTextWidth(const ViewerTextWidth&) = delete;
    ViewerTextWidth& operator=(const ViewerTextWidth&) = delete;

    // False when the font could not be opened: then the viewer draws no text either.
    bool opened() const;

    // The text's width as TextWidth tells it.
    std::int64_t operator()(const std::string& text) const;

private:
    struct Fonts;
    Fonts* fonts_;
};

// The width of the display the viewer's window opens on, as X tells it: the work area when a window
// manager publishes one (_NET_WORKAREA), else the primary or first monitor's (XRandR), else the X screen's;
// 0 when the display cannot be opened.
std::uint32_t xDisplayWidth(const char* display);

// The width of the display the viewer will open its window on, given the viewer's environment: the X
// display's when SDL_VIDEODRIVER is x11 and DISPLAY names one, else 0.
std::uint32_t viewerDisplayWidth(const std::vector<std::string>& viewerEnvironment);

// The window's width for the table at path, the font given and a display displayWidth wide (0: none to ask,
// then the default); line becomes what of the bar falls off, or empty.
std::uint32_t fittedWindowWidth(const std::string& path, const std::string& fontFile, std::uint32_t displayWidth,
                                std::string& line);
