// pixels - what the drawing tests share: text styles and sizes, reference images, pixel checks
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "render/plot.h"

// Width and height of the text's image in the style; both 0 when it has none.
struct TextSize {
    int w;
    int h;
};

inline TextSize measureText(const TextStyle& style, const std::string& text)
{
    SDL_Surface* image = renderText(style, text);
    if (image == nullptr) return {0, 0};
    const TextSize size = {image->w, image->h};
    SDL_FreeSurface(image);
    return size;
}

using SurfacePtr = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

// A copy of the surface's pixels in its own format.
inline SurfacePtr copySurface(SDL_Surface* surface)
{
    return SurfacePtr(SDL_ConvertSurface(surface, surface->format, SDL_SWSURFACE), SDL_FreeSurface);
}

// Blits the text, drawn in the style, onto target with its top-left corner at (x, y).
inline void blitText(SDL_Surface* target, const TextStyle& style, const std::string& text, int x, int y)
{
    SDL_Surface* image = renderText(style, text);
    ASSERT_NE(image, nullptr) << "no image for " << text;
    SDL_Rect at = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(image->w),
                   static_cast<Uint16>(image->h)};
    SDL_UpperBlit(image, nullptr, target, &at);
    SDL_FreeSurface(image);
}

inline std::string describe(SDL_Color c)
{
    std::ostringstream text;
    text << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
    return text.str();
}

inline bool isBlack(SDL_Color c)
{
    return c.r == 0 && c.g == 0 && c.b == 0;
}

// True when the pixel has the colour; otherwise says where and saves the surface as name.bmp.
inline ::testing::AssertionResult pixelIs(SDL_Surface* surface, int x, int y, SDL_Color expected,
                                          const std::string& name)
{
    const SDL_Color seen = pixelAt(surface, x, y);
    if (sameColour(seen, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe(seen)
                                         << ", expected " << describe(expected) << "; surface saved as "
                                         << saveSurface(surface, name);
}

// True when both surfaces agree inside the rectangle (clipped to the surfaces); otherwise names the
// first differing pixel and saves both.
inline ::testing::AssertionResult sameArea(SDL_Surface* actual, SDL_Surface* expected, int x0, int y0, int x1,
                                           int y1, const std::string& name)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, actual->w);
    y1 = std::min(y1, actual->h);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const SDL_Color a = pixelAt(actual, x, y);
            const SDL_Color e = pixelAt(expected, x, y);
            if (sameColour(a, e)) continue;
            return ::testing::AssertionFailure()
                   << "first difference at (" << x << ", " << y << "): " << describe(a) << ", expected "
                   << describe(e) << "; saved as " << saveSurface(actual, name) << " and "
                   << saveSurface(expected, name + "-expected");
        }
    }
    return ::testing::AssertionSuccess();
}

// Rows from first to last, both included, whose pixel in column x is not black.
inline std::vector<int> litRows(SDL_Surface* surface, int x, int first, int last)
{
    std::vector<int> rows;
    for (int y = first; y <= last; ++y) {
        if (!isBlack(pixelAt(surface, x, y))) rows.push_back(y);
    }
    return rows;
}

// Data as CSV text from its lines.
inline std::string csvOf(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\n";
    return text;
}

// The pixel row of a value on the column's axis, as the plot's geometry composes it: the row of the
// value's percent, truncated toward zero.
inline int rowOfValue(const Application& app, const std::string& name, double value)
{
    return toPixel(percentToY(app, name, valuePercent(app, name, value)));
}

// Draws one plot frame on a cleared screen.
inline void drawOnePlot(const Application& app)
{
    clearScreen(app);
    drawPlot(app);
}
