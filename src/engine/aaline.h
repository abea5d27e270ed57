// aaline - the anti-aliased line drawer of every line the plot draws: SDL_gfx's aalineRGBA, bit for bit
// On 32-bit surfaces with byte channels and no alpha channel it writes the pixels itself; any other
// surface goes to aalineRGBA, which stays the reference. A line can be drawn one band of rows at a time.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <limits>

// How the drawer blends a step's two pixels: plain integer arithmetic, or SSE2 where the build has it
// (the portable blend otherwise). Both give the same bytes.
enum class BlendPath { Portable, Sse2 };

// Which code draws the lines: ours, or SDL_gfx's aalineRGBA, the reference ours reproduces.
enum class LineDrawer { Own, AalineRGBA };

// Rows from first to last, both included: the only rows a drawing may write. Where held is set, the
// band's rows are drawn there instead of into the surface: memory laid out as the surface's rows, at its
// pitch, whose first word is pixel 0 of row heldFrom, holding every row of the band inside the clip
// rectangle and two rows above them.
struct RowBand {
    int first;
    int last;
    Uint32* held = nullptr;
    int heldFrom = 0;
};

// Every row: the band of a line drawn whole.
inline constexpr RowBand everyRow = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};

// True when the drawer writes the surface's pixels itself rather than handing the line to aalineRGBA.
bool ownsLineSurface(const SDL_Surface* surface);

// Where the drawer writes a surface's lines: its pixels as 32-bit words from row firstRow on, and its
// clip edges as SDL_gfx holds them.
struct LineCanvas {
    Uint32* pixels;
    int firstRow;
    std::ptrdiff_t stride;
    Sint16 left;
    Sint16 top;
    Sint16 right;
    Sint16 bottom;
    // The channel bytes; a blend clears the unused byte, as SDL_gfx's does.
    Uint32 channels;
};

// A line's colour in the surface's format, with the opacity of its unweighted pixels.
struct LineInk {
    Uint32 colour;
    Uint32 alpha;
};

// Lines of one colour and alpha on one surface, through one drawer and into one band: what the lines of
// a phase share is looked up once. The surface must not change while the pen is used.
class LinePen {
public:
    LinePen(SDL_Surface* surface, SDL_Color colour, Uint8 alpha, LineDrawer drawer, BlendPath path, RowBand band);

    // The pixels in the band of the line aalineRGBA draws from (x1, y1) to (x2, y2).
    void draw(Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2) const;

    // The lines from (x1, rows1[i]) to (x2, rows2[i]) for every i below count with drawn[i] not 0, in
    // the order of i: the lines between two columns, such as a pair of axes, asking for the band only
    // those that reach it.
    void drawBetween(Sint16 x1, const Sint16* rows1, Sint16 x2, const Sint16* rows2, const std::uint8_t* drawn,
                     std::size_t count) const;

    // True when a line with ends in rows y1 and y2 writes nothing in the band. Clipping only moves an
    // end along the line, between the two ends' rows (the float slope's rounding stays below one row),
    // and every pixel lies in the rows of the clipped ends.
    bool misses(Sint16 y1, Sint16 y2) const
    {
        return (y1 > y2 ? y1 : y2) < band_.first || (y1 < y2 ? y1 : y2) > band_.last;
    }

private:
    // Nothing: an empty clip rectangle. Reference: aalineRGBA. Whole: ours, with every row of the clip
    // rectangle in the band. Banded: ours, some rows left out.
    enum class Way { Nothing, Reference, PortableWhole, PortableBanded, Sse2Whole, Sse2Banded };

    SDL_Surface* surface_;
    SDL_Color colour_;
    Uint8 alpha_;
    RowBand band_;
    Way way_;
    LineCanvas canvas_;
    LineInk ink_;
};

// The pixels in band of the line aalineRGBA draws from (x1, y1) to (x2, y2), blended through the given
// path. Only a surface the drawer owns can be drawn in bands; any other takes every row.
void drawAntialiasedLine(SDL_Surface* surface, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, SDL_Color colour,
                         Uint8 alpha, BlendPath path, RowBand band = everyRow);

// The same through the drawer chosen: aalineRGBA itself, or ours through the fastest path of this build.
void drawAntialiasedLine(SDL_Surface* surface, Sint16 x1, Sint16 y1, Sint16 x2, Sint16 y2, SDL_Color colour,
                         Uint8 alpha, LineDrawer drawer, RowBand band = everyRow);
