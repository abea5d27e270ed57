// text - outlined text images, the only way text reaches the screen

#include "render/plot.h"

#include "app/application.h"
#include "engine/ttf_utf8.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The text as SDL_ttf hands it its renderer: its bytes and then zeros, because a multi-byte sequence cut
// short at the end takes up to three bytes past the text with it.
std::string asTtfReadsIt(const std::string& text)
{
    return text + std::string(3, '\0');
}

#ifdef VINDRASOLEK_HAVE_SDL_TTF
// A glyph SDL_ttf draws: the code it renders and the box and advance TTF_GlyphMetrics gives for it.
struct TtfGlyph {
    Uint16 code;
    int minX;
    int maxX;
    int maxY;
    int advance;
};

// The text's glyphs in drawing order; false when SDL_ttf cannot measure one of them.
bool ttfGlyphs(TTF_Font* font, const std::string& text, std::vector<TtfGlyph>& glyphs)
{
    for (Uint16 code : ttfGlyphCodes(asTtfReadsIt(text).c_str())) {
        TtfGlyph glyph = {code, 0, 0, 0, 0};
        if (TTF_GlyphMetrics(font, code, &glyph.minX, &glyph.maxX, nullptr, &glyph.maxY, &glyph.advance) != 0) {
            return false;
        }
        glyphs.push_back(glyph);
    }
    return true;
}

// True when one glyph's coverage, with its top-left corner at column x and row top of an image w pixels
// wide and h high, writes before the image's first pixel. SDL_ttf skips the rows above and below the
// image but runs each row on in memory order from column x, so only the first row inside can reach
// before the start, and only from left of column 0. The glyph's own coverage tells its columns and rows.
bool glyphWritesBeforeImage(TTF_Font* font, Uint16 code, int x, int top, int boxWidth, int w, int h)
{
    const int firstRow = std::max(top, 0);
    if (firstRow >= h || std::int64_t{firstRow} * w + x >= 0) return false;
    SDL_Surface* coverage = TTF_RenderGlyph_Blended(font, code, SDL_Color{0, 0, 0, 0});
    // A glyph SDL_ttf cannot render alone is taken as one that writes.
    if (coverage == nullptr) return true;
    int columns = coverage->w;
    const int rows = coverage->h;
    SDL_FreeSurface(coverage);
    // Without an outline the render writes no column beyond the glyph's box.
    if (TTF_GetFontOutline(font) <= 0) columns = std::min(columns, boxWidth);
    return columns > 0 && firstRow < top + rows;
}

#endif

// True when SDL_ttf can turn the text, at the font's current outline, into a surface safely: an image
// wider than a pitch can hold would wrap it, and SDL_ttf would write past the pixel buffer.
bool fitsInSurface(TTF_Font* font, const std::string& text, int outlineWidth)
{
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, asTtfReadsIt(text).c_str(), &w, &h) != 0) return false;
    // Room for the rim on both sides and a pixel of rounding either way.
    const std::int64_t rim = 2 * std::int64_t{outlineWidth} + 2;
    if (w < 0 || h < 0) return false;
    const std::int64_t width = w + rim;
    const std::int64_t height = h + rim;
    return width <= widestSurface && width * widestPixelBytes * height <= largestPixelOffset;
}

// True when SDL_ttf may render the text in the font at its current outline: the image fits a surface
// and the render keeps to the image's memory.
bool ttfMayRender(TTF_Font* font, const std::string& text, int outlineWidth)
{
    return fitsInSurface(font, text, outlineWidth) && ttfRenderStaysInImage(font, text);
}

// Blits the letters onto the rim with their top-left corner at (offset, offset), through a view of
// the rim's pixels that starts at that corner and ends where the letters do. sdl12-compat saves the
// destination's alpha from the corner to the destination's far edges but restores it over the blitted
// rectangle only, skewing the rim's alpha unless the two agree; classic SDL blends the same pixels.
void copyOntoRim(SDL_Surface* letters, SDL_Surface* rim, int offset)
{
    // Outline widths are 0 or more; a negative one is taken as 0 so that the view stays inside the rim.
    offset = std::max(offset, 0);
    const int w = std::min(letters->w, rim->w - offset);
    const int h = std::min(letters->h, rim->h - offset);
    if (w <= 0 || h <= 0) return;
    if (SDL_LockSurface(rim) != 0) return;
    const SDL_PixelFormat* format = rim->format;
    Uint8* corner = static_cast<Uint8*>(rim->pixels) + offset * rim->pitch + offset * format->BytesPerPixel;
    SDL_Surface* view = SDL_CreateRGBSurfaceFrom(corner, w, h, format->BitsPerPixel, rim->pitch, format->Rmask,
                                                 format->Gmask, format->Bmask, format->Amask);
    if (view != nullptr) {
        SDL_UpperBlit(letters, nullptr, view, nullptr);
        SDL_FreeSurface(view);
    }
    SDL_UnlockSurface(rim);
}

// Renders the letters without outline and copies them onto the rim; frees the rim when they fail.
SDL_Surface* withLetters(SDL_Surface* rim, TTF_Font* font, const std::string& text, SDL_Color fill, int outlineWidth)
{
    SDL_Surface* letters = nullptr;
    if (ttfRenderStaysInImage(font, text)) letters = TTF_RenderUTF8_Blended(font, asTtfReadsIt(text).c_str(), fill);
    if (letters == nullptr) {
        SDL_FreeSurface(rim);
        return nullptr;
    }
    copyOntoRim(letters, rim, outlineWidth);
    SDL_FreeSurface(letters);
    return rim;
}

}  // namespace

TextStyle labelStyle(const Application& app)
{
    return {app.labelFont, app.lightGray, app.nearBlack, labelRimWidth, app.labelRimFont};
}

TextStyle nameStyle(const Application& app)
{
    return {app.uiFont, app.paleGreen, app.dimGray, uiRimWidth, app.uiRimFont};
}

TextStyle readoutStyle(const Application& app)
{
    return {app.readoutFont, app.lightGray, app.nearBlack, readoutRimWidth, app.readoutRimFont};
}

TextStyle shownLegendStyle(const Application& app)
{
    return {app.uiFont, app.offWhite, app.dimGray, uiRimWidth, app.uiRimFont};
}

TextStyle hiddenLegendStyle(const Application& app)
{
    return {app.uiFont, app.midGray, app.nearBlack, uiRimWidth, app.uiRimFont};
}

TextStyle legendStyle(const Application& app, bool hidden)
{
    return hidden ? hiddenLegendStyle(app) : shownLegendStyle(app);
}

TextStyle buttonStyle(const Application& app)
{
    return {app.uiFont, app.paleRed, app.dimGray, uiRimWidth, app.uiRimFont};
}

#ifndef VINDRASOLEK_HAVE_SDL_TTF

// Our own renderer drops what would land before its image, where SDL_ttf writes outside its memory; it
// tells where each glyph goes, so a build on our own text refuses the same texts as one on SDL_ttf.
bool ttfRenderStaysInImage(TTF_Font* font, const std::string& text)
{
    const std::string bytes = asTtfReadsIt(text);
    int w = 0;
    int h = 0;
    std::vector<OwnGlyphPlace> places;
    // A text that cannot be measured or placed is not rendered either.
    if (ownSizeUTF8(font, bytes.c_str(), &w, &h) != 0) return true;
    if (!ownPlaceGlyphsUTF8(font, bytes.c_str(), places)) return true;
    for (const OwnGlyphPlace& place : places) {
        const int firstRow = std::max(place.y, 0);
        const bool writes = place.width > 0 && firstRow < place.y + place.rows && firstRow < h;
        if (writes && std::int64_t{firstRow} * w + place.x < 0) return false;
    }
    return true;
}

#else

bool ttfRenderStaysInImage(TTF_Font* font, const std::string& text)
{
    std::vector<TtfGlyph> glyphs;
    if (!ttfGlyphs(font, text, glyphs)) return false;
    const int ascent = TTF_FontAscent(font);
    // Only a glyph after the first whose top reaches the image's first row can write before the image;
    // ordinary texts have none, and their pens need not be followed.
    const auto reachesTop = [ascent](const TtfGlyph& glyph) { return glyph.maxY >= ascent; };
    if (glyphs.size() < 2 || std::none_of(glyphs.begin() + 1, glyphs.end(), reachesTop)) return true;
    int w = 0;
    int h = 0;
    // A text SDL_ttf cannot measure it does not render either.
    if (TTF_SizeUTF8(font, asTtfReadsIt(text).c_str(), &w, &h) != 0) return true;
    const bool kerning = TTF_GetFontKerning(font) != 0;
    int shift = 0;
    int pen = 0;
    int previous = 0;
    // The pen as SDL_ttf moves it: advances and whole-pixel kernings between glyphs the font has; the
    // first glyph reaching left of its pen moves the whole text right by that much.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const TtfGlyph& glyph = glyphs[i];
        const int index = TTF_GlyphIsProvided(font, glyph.code);
        if (kerning && previous != 0 && index != 0) pen += TTF_GetFontKerningSize(font, previous, index);
        if (i == 0 && glyph.minX < 0) shift = -glyph.minX;
        // An outlined glyph stands at the bare glyph's corner.
        const int x = pen + shift + glyph.minX;
        if (glyphWritesBeforeImage(font, glyph.code, x, ascent - glyph.maxY, glyph.maxX - glyph.minX, w, h)) {
            return false;
        }
        pen += glyph.advance;
        previous = index;
    }
    return true;
}

#endif

SDL_Surface* renderOutlinedText(TTF_Font* font, const std::string& text, SDL_Color fill, SDL_Color outline,
                                int outlineWidth)
{
    if (font == nullptr) return nullptr;

    TTF_SetFontOutline(font, outlineWidth);
    SDL_Surface* rim = nullptr;
    if (ttfMayRender(font, text, outlineWidth)) rim = TTF_RenderUTF8_Blended(font, asTtfReadsIt(text).c_str(), outline);
    // Every later use of the font, by any caller, starts from no outline.
    TTF_SetFontOutline(font, 0);
    if (rim == nullptr) return nullptr;
    return withLetters(rim, font, text, fill, outlineWidth);
}

SDL_Surface* renderText(const TextStyle& style, const std::string& text)
{
    // Without a twin whose outline is the rim's width, or with a font left outlined by someone else,
    // the rim takes the font's own outline for the call.
    TTF_Font* twin = style.rimFont;
    if (style.font == nullptr || twin == nullptr || TTF_GetFontOutline(twin) != style.outlineWidth ||
        TTF_GetFontOutline(style.font) != 0) {
        return renderOutlinedText(style.font, text, style.fill, style.outline, style.outlineWidth);
    }
    // The same two images as renderOutlinedText's, the rim from the twin: no outline changes, so
    // neither font's glyph cache is emptied.
    SDL_Surface* rim = nullptr;
    if (ttfMayRender(twin, text, style.outlineWidth)) {
        rim = TTF_RenderUTF8_Blended(twin, asTtfReadsIt(text).c_str(), style.outline);
    }
    if (rim == nullptr) return nullptr;
    return withLetters(rim, style.font, text, style.fill, style.outlineWidth);
}

void placeImage(const Application& app, SDL_Surface* image, std::int64_t x, std::int64_t y)
{
    if (image == nullptr) return;
    SDL_Rect at = {toPixel(x), toPixel(y), static_cast<Uint16>(image->w), static_cast<Uint16>(image->h)};
    SDL_UpperBlit(image, nullptr, app.screen, &at);
    SDL_FreeSurface(image);
}
