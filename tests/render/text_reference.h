// text_reference - the same text measured and drawn by our own text and by SDL_ttf 2.0.11, compared
// Shared by the exactness tests and the text fuzzer: sizes, and whole images (size, format and the four
// bytes of every pixel, whatever the pitch), the outlined composition the viewer draws among them.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/own_text.h"

// The viewer's font file at one size, opened through both.
struct FontPair {
    TTF_Font* reference;
    OwnFont* own;
};

using ImagePtr = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

inline ImagePtr ownedImage(SDL_Surface* image)
{
    return ImagePtr(image, SDL_FreeSurface);
}

// The text's bytes followed by zero bytes: SDL_ttf reads up to three bytes past the end of a text that
// ends inside a sequence, where our own text reads zeros.
inline std::vector<char> zeroPadded(const std::string& text)
{
    std::vector<char> bytes(text.begin(), text.end());
    bytes.resize(bytes.size() + 4, '\0');
    return bytes;
}

// True when a multi-byte sequence at the end of the text is cut short, so SDL_ttf reads past the text.
inline bool readsPastItsEnd(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        i += lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    }
    return i > text.size();
}

// True when every glyph of the text starts at or after its image's first pixel. SDL_ttf writes a glyph
// that reaches further left (a zero-width mark right after a narrow letter) outside its image's memory,
// so it cannot serve as the reference for such a text.
inline bool referenceStaysInImage(OwnFont* font, const char* text)
{
    int w = 0;
    int h = 0;
    std::vector<OwnGlyphPlace> places;
    if (ownSizeUTF8(font, text, &w, &h) != 0 || !ownPlaceGlyphsUTF8(font, text, places)) return true;
    for (const OwnGlyphPlace& place : places) {
        const int firstRow = std::max(place.y, 0);
        const bool writes = place.width > 0 && firstRow < place.y + place.rows && firstRow < h;
        if (writes && static_cast<long>(firstRow) * w + place.x < 0) return false;
    }
    return true;
}

// The first way two images differ, as a sentence; empty when they agree in size, format and every pixel.
inline std::string imageDifference(SDL_Surface* expected, SDL_Surface* actual)
{
    char line[200];
    if (expected == nullptr || actual == nullptr) {
        if (expected == actual) return "";
        return expected == nullptr ? "SDL_ttf gives no image, ours does" : "SDL_ttf gives an image, ours none";
    }
    if (expected->w != actual->w || expected->h != actual->h) {
        std::snprintf(line, sizeof line, "size %d x %d, expected %d x %d", actual->w, actual->h, expected->w,
                      expected->h);
        return line;
    }
    const SDL_PixelFormat* e = expected->format;
    const SDL_PixelFormat* a = actual->format;
    if (e->BitsPerPixel != a->BitsPerPixel || e->Rmask != a->Rmask || e->Gmask != a->Gmask || e->Bmask != a->Bmask ||
        e->Amask != a->Amask || (expected->flags & SDL_SRCALPHA) != (actual->flags & SDL_SRCALPHA)) {
        std::snprintf(line, sizeof line, "format %d bits, A %08x, alpha flag %u; expected %d bits, A %08x, flag %u",
                      a->BitsPerPixel, a->Amask, actual->flags & SDL_SRCALPHA, e->BitsPerPixel, e->Amask,
                      expected->flags & SDL_SRCALPHA);
        return line;
    }
    if (e->BitsPerPixel != 32) return "not a 32-bit image";
    for (int y = 0; y < expected->h; ++y) {
        const Uint32* want = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(expected->pixels) + y * expected->pitch);
        const Uint32* got = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(actual->pixels) + y * actual->pitch);
        for (int x = 0; x < expected->w; ++x) {
            if (want[x] == got[x]) continue;
            std::snprintf(line, sizeof line, "pixel (%d, %d) of %d x %d is %08x, expected %08x", x, y, expected->w,
                          expected->h, got[x], want[x]);
            return line;
        }
    }
    return "";
}

// The sizes both give for the text at the outline, then their blended images of it, compared; empty when
// they agree. Both fonts are left at outline 0.
inline std::string textDifference(const FontPair& fonts, const std::string& text, int outline, SDL_Color colour)
{
    const std::vector<char> padded = zeroPadded(text);
    TTF_SetFontOutline(fonts.reference, outline);
    ownSetFontOutline(fonts.own, outline);
    int expectedW = -1;
    int expectedH = -1;
    int w = -1;
    int h = -1;
    const int expectedStatus = TTF_SizeUTF8(fonts.reference, padded.data(), &expectedW, &expectedH);
    const int status = ownSizeUTF8(fonts.own, padded.data(), &w, &h);
    std::string difference;
    if (!referenceStaysInImage(fonts.own, padded.data())) {
        difference = "SDL_ttf would write outside its image";
    } else if (status != expectedStatus || w != expectedW || h != expectedH) {
        difference = "size " + std::to_string(w) + " x " + std::to_string(h) + " (" + std::to_string(status) +
                     "), expected " + std::to_string(expectedW) + " x " + std::to_string(expectedH) + " (" +
                     std::to_string(expectedStatus) + ")";
    } else {
        const ImagePtr expected = ownedImage(TTF_RenderUTF8_Blended(fonts.reference, padded.data(), colour));
        const ImagePtr actual = ownedImage(ownRenderUTF8Blended(fonts.own, padded.data(), colour));
        difference = imageDifference(expected.get(), actual.get());
    }
    TTF_SetFontOutline(fonts.reference, 0);
    ownSetFontOutline(fonts.own, 0);
    return difference;
}

// The outlined text composed as the viewer composes it, from our own images: the rim (the text at the
// outline width), the letters at outline 0 blitted onto it at (width, width) through a view of the rim
// that starts there, so that sdl12-compat keeps the rim's alpha as classic SDL does.
inline SDL_Surface* ownOutlinedText(OwnFont* font, const std::string& text, SDL_Color fill, SDL_Color outline,
                                    int width)
{
    const std::vector<char> padded = zeroPadded(text);
    ownSetFontOutline(font, width);
    SDL_Surface* rim = ownRenderUTF8Blended(font, padded.data(), outline);
    ownSetFontOutline(font, 0);
    const ImagePtr letters = ownedImage(rim == nullptr ? nullptr : ownRenderUTF8Blended(font, padded.data(), fill));
    if (letters == nullptr) {
        if (rim != nullptr) SDL_FreeSurface(rim);
        return nullptr;
    }
    const int offset = std::max(width, 0);
    const int w = std::min(letters->w, rim->w - offset);
    const int h = std::min(letters->h, rim->h - offset);
    if (w <= 0 || h <= 0) return rim;
    const SDL_PixelFormat* format = rim->format;
    Uint8* corner = static_cast<Uint8*>(rim->pixels) + offset * rim->pitch + offset * format->BytesPerPixel;
    const ImagePtr view = ownedImage(SDL_CreateRGBSurfaceFrom(corner, w, h, format->BitsPerPixel, rim->pitch,
                                                              format->Rmask, format->Gmask, format->Bmask,
                                                              format->Amask));
    if (view != nullptr) SDL_UpperBlit(letters.get(), nullptr, view.get(), nullptr);
    return rim;
}
