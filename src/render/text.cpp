// text - outlined text images, the only way text reaches the screen

#include "render/plot.h"

#include "app/application.h"

#include <algorithm>

namespace {

// True when SDL_ttf can turn the text, at the font's current outline, into a surface safely: an image
// wider than a pitch can hold would wrap it, and SDL_ttf would write past the pixel buffer.
bool fitsInSurface(TTF_Font* font, const std::string& text, int outlineWidth)
{
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return false;
    // Room for the rim on both sides and a pixel of rounding either way.
    const std::int64_t rim = 2 * std::int64_t{outlineWidth} + 2;
    if (w < 0 || h < 0) return false;
    const std::int64_t width = w + rim;
    const std::int64_t height = h + rim;
    return width <= widestSurface && width * widestPixelBytes * height <= largestPixelOffset;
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
    SDL_Surface* letters = TTF_RenderUTF8_Blended(font, text.c_str(), fill);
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

SDL_Surface* renderOutlinedText(TTF_Font* font, const std::string& text, SDL_Color fill,
                                SDL_Color outline, int outlineWidth)
{
    if (font == nullptr) return nullptr;

    TTF_SetFontOutline(font, outlineWidth);
    SDL_Surface* rim = nullptr;
    if (fitsInSurface(font, text, outlineWidth)) rim = TTF_RenderUTF8_Blended(font, text.c_str(), outline);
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
    if (fitsInSurface(twin, text, style.outlineWidth)) rim = TTF_RenderUTF8_Blended(twin, text.c_str(), style.outline);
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
