// text - outlined text images, the only way text reaches the screen

#include "render/plot.h"

#include "app/application.h"

namespace {

// SDL 1.2 keeps a surface's pitch in 16 bits; a 32-bit image wider than this would wrap it and
// SDL_ttf would write past the pixel buffer, so such a text gets no image.
constexpr int widestImage = 16000;
constexpr int tallestImage = 16000;

// True when SDL_ttf can turn the text, at the font's current outline, into a surface safely.
bool fitsInSurface(TTF_Font* font, const std::string& text, int outlineWidth)
{
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return false;
    const int rim = 2 * outlineWidth + 2;
    return w >= 0 && h >= 0 && w <= widestImage - rim && h <= tallestImage - rim;
}

}  // namespace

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

    SDL_Surface* letters = TTF_RenderUTF8_Blended(font, text.c_str(), fill);
    if (letters == nullptr) {
        SDL_FreeSurface(rim);
        return nullptr;
    }
    SDL_Rect at = {static_cast<Sint16>(outlineWidth), static_cast<Sint16>(outlineWidth),
                   static_cast<Uint16>(letters->w), static_cast<Uint16>(letters->h)};
    SDL_UpperBlit(letters, nullptr, rim, &at);
    SDL_FreeSurface(letters);
    return rim;
}

SDL_Surface* renderAxisName(const Application& app, const std::string& name)
{
    return renderOutlinedText(app.uiFont, name, app.paleGreen, app.dimGray, 1);
}

void placeImage(const Application& app, SDL_Surface* image, std::int64_t x, std::int64_t y)
{
    if (image == nullptr) return;
    SDL_Rect at = {toPixel(x), toPixel(y), static_cast<Uint16>(image->w), static_cast<Uint16>(image->h)};
    SDL_UpperBlit(image, nullptr, app.screen, &at);
    SDL_FreeSurface(image);
}
