// own_text - blended UTF-8 text on FreeType, laid out and composed as SDL_ttf 2.0.11 does
// Glyphs load hinted with the default flags; an outline is FreeType's round stroker on the hinted outline,
// drawn where the bare glyph would stand. Overlapping coverage is combined by a bitwise or of the alphas.

#include "engine/own_text.h"

#include "engine/ttf_utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// A glyph's box in whole pixels, taken from the bare (unstroked) glyph, and its coverage at the outline
// width it was rendered for.
struct OwnGlyph {
    FT_UInt index = 0;
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    int advance = 0;
    bool rendered = false;
    int width = 0;
    int rows = 0;
    std::vector<Uint8> coverage;
};

}  // namespace

struct OwnFont {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // FreeType reads the face from these bytes for as long as it is open.
    std::vector<FT_Byte> file;
    int ascent = 0;
    int height = 0;
    int outline = 0;
    // Glyphs by the 16-bit code they were asked for; they depend on the outline, so they go with it.
    std::unordered_map<Uint16, OwnGlyph> glyphs;
};

namespace {

constexpr Uint32 alphaMask = 0xFF000000;

// 26.6 fixed point to whole pixels, rounded down and up.
int floorPixels(FT_Pos value)
{
    return static_cast<int>((value & -64) / 64);
}

int ceilPixels(FT_Pos value)
{
    return static_cast<int>(((value + 63) & -64) / 64);
}

// Loads the glyph into the face's slot with the hinting every glyph gets.
bool loadIntoSlot(const OwnFont& font, const OwnGlyph& glyph)
{
    return FT_Load_Glyph(font.face, glyph.index, FT_LOAD_DEFAULT) == 0;
}

// Fills in the glyph's box from the bare glyph's hinted metrics.
bool measureGlyph(const OwnFont& font, OwnGlyph& glyph, Uint16 code)
{
    glyph.index = FT_Get_Char_Index(font.face, code);
    if (!loadIntoSlot(font, glyph)) return false;
    const FT_Glyph_Metrics& metrics = font.face->glyph->metrics;
    glyph.minX = floorPixels(metrics.horiBearingX);
    glyph.maxX = glyph.minX + ceilPixels(metrics.width);
    glyph.maxY = floorPixels(metrics.horiBearingY);
    glyph.minY = glyph.maxY - ceilPixels(metrics.height);
    glyph.advance = ceilPixels(metrics.horiAdvance);
    return true;
}

// Copies an 8-bit coverage bitmap; any other kind of bitmap (embedded strikes) is not drawn.
bool copyCoverage(const FT_Bitmap& bitmap, OwnGlyph& glyph)
{
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    if (width > 0 && rows > 0 && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < width)) return false;
    glyph.width = width;
    glyph.rows = rows;
    glyph.coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows), 0);
    for (int row = 0; row < rows && width > 0; ++row) {
        std::memcpy(&glyph.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(width)],
                    bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch, static_cast<std::size_t>(width));
    }
    return true;
}

// Renders the glyph's coverage: the hinted outline anti-aliased, stroked first when the font has an outline.
bool renderGlyph(const OwnFont& font, OwnGlyph& glyph)
{
    if (!loadIntoSlot(font, glyph)) return false;
    FT_GlyphSlot slot = font.face->glyph;
    if (font.outline <= 0 || slot->format == FT_GLYPH_FORMAT_BITMAP) {
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
        glyph.rendered = copyCoverage(slot->bitmap, glyph);
        return glyph.rendered;
    }
    FT_Glyph outlined = nullptr;
    if (FT_Get_Glyph(slot, &outlined) != 0) return false;
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(font.library, &stroker) != 0) {
        FT_Done_Glyph(outlined);
        return false;
    }
    FT_Stroker_Set(stroker, static_cast<FT_Fixed>(font.outline) * 64, FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    // A glyph the stroker refuses stays as it is and is drawn bare.
    FT_Glyph_Stroke(&outlined, stroker, 1);
    FT_Stroker_Done(stroker);
    if (FT_Glyph_To_Bitmap(&outlined, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(outlined);
        return false;
    }
    glyph.rendered = copyCoverage(reinterpret_cast<FT_BitmapGlyph>(outlined)->bitmap, glyph);
    FT_Done_Glyph(outlined);
    return glyph.rendered;
}

// The glyph for a code, measured, and rendered too when asked; null when FreeType fails on it.
const OwnGlyph* glyphFor(OwnFont& font, Uint16 code, bool withCoverage)
{
    const auto found = font.glyphs.find(code);
    OwnGlyph* glyph = nullptr;
    if (found != font.glyphs.end()) {
        glyph = &found->second;
    } else {
        OwnGlyph measured;
        if (!measureGlyph(font, measured, code)) return nullptr;
        glyph = &font.glyphs.emplace(code, std::move(measured)).first->second;
    }
    if (withCoverage && !glyph->rendered && !renderGlyph(font, *glyph)) return nullptr;
    return glyph;
}

// One glyph of a text with its pen position: the sum of the advances and kernings before it.
struct PennedGlyph {
    const OwnGlyph& glyph;
    int pen;
};

// Walks the text's glyphs in order, calling visit(PennedGlyph) for each; false when a glyph fails.
template <typename Visit>
bool walkGlyphs(OwnFont& font, const std::vector<Uint16>& codes, bool withCoverage, Visit visit)
{
    const bool kerning = FT_HAS_KERNING(font.face);
    FT_UInt previous = 0;
    int pen = 0;
    for (Uint16 code : codes) {
        const OwnGlyph* glyph = glyphFor(font, code, withCoverage);
        if (glyph == nullptr) return false;
        // Kerning between two glyphs the font has, in whole pixels rounded down.
        if (kerning && previous != 0 && glyph->index != 0) {
            FT_Vector delta = {0, 0};
            FT_Get_Kerning(font.face, previous, glyph->index, FT_KERNING_DEFAULT, &delta);
            pen += static_cast<int>(delta.x >> 6);
        }
        visit(PennedGlyph{*glyph, pen});
        pen += glyph->advance;
        previous = glyph->index;
    }
    return true;
}

// The extra width and height an outline adds: the rim on both sides.
int outlineMargin(const OwnFont& font)
{
    return font.outline > 0 ? 2 * font.outline : 0;
}

// The image size of decoded text: the union of the pen span and the glyph boxes, from x 0 and the
// ascent down, the rim added; never lower than the font's height.
bool measureCodes(OwnFont& font, const std::vector<Uint16>& codes, int& w, int& h)
{
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    const bool measured = walkGlyphs(font, codes, false, [&](const PennedGlyph& at) {
        minX = std::min(minX, at.pen + at.glyph.minX);
        maxX = std::max(maxX, at.pen + std::max(at.glyph.advance, at.glyph.maxX));
        minY = std::min(minY, at.glyph.minY);
    });
    if (!measured) return false;
    w = maxX - minX + outlineMargin(font);
    h = std::max(font.ascent - minY + outlineMargin(font), font.height);
    return true;
}

// Walks the placed coverage of decoded text: visit(OwnGlyphPlace, glyph) in drawing order. The first
// glyph reaching left of its pen moves the whole text right by that much; a stroked glyph stands at the
// bare glyph's corner, so its rim reaches right and down by the outline width.
template <typename Visit>
bool walkPlaces(OwnFont& font, const std::vector<Uint16>& codes, Visit visit)
{
    bool first = true;
    int shift = 0;
    return walkGlyphs(font, codes, true, [&](const PennedGlyph& at) {
        if (first && at.glyph.minX < 0) shift = -at.glyph.minX;
        first = false;
        int width = at.glyph.width;
        // Without an outline a bitmap never writes beyond the glyph's box.
        if (font.outline <= 0) width = std::min(width, at.glyph.maxX - at.glyph.minX);
        const OwnGlyphPlace place = {at.pen + shift + at.glyph.minX, font.ascent - at.glyph.maxY, width, at.glyph.rows};
        visit(place, at.glyph);
    });
}

// Ors one glyph's coverage into the image's alpha. Rows above or below the image are skipped; within a
// row the pixels run on row-major, so they wrap into the neighbouring rows, and stop at the image's end.
void orCoverage(SDL_Surface* image, const OwnGlyphPlace& place, const OwnGlyph& glyph, Uint32 colour)
{
    Uint32* pixels = static_cast<Uint32*>(image->pixels);
    const std::ptrdiff_t stride = image->pitch / 4;
    const std::ptrdiff_t end = stride * image->h;
    for (int row = 0; row < place.rows; ++row) {
        const int y = place.y + row;
        if (y < 0 || y >= image->h) continue;
        const std::ptrdiff_t start = y * stride + place.x;
        const Uint8* coverage = glyph.coverage.data() + static_cast<std::ptrdiff_t>(row) * glyph.width;
        for (int col = 0; col < place.width && start + col < end; ++col) {
            if (start + col < 0) continue;
            pixels[start + col] |= colour | (static_cast<Uint32>(coverage[col]) << 24);
        }
    }
}

// Gives up opening a font: says why through SDL's error and frees what was made.
OwnFont* refuseFont(OwnFont* font, const char* why)
{
    SDL_SetError("%s", why);
    ownCloseFont(font);
    return nullptr;
}

}  // namespace

OwnFont* ownOpenFont(const char* file, int pointSize)
{
    SDL_RWops* source = SDL_RWFromFile(file, "rb");
    if (source == nullptr) return nullptr;
    OwnFont* font = new OwnFont;
    const int size = SDL_RWseek(source, 0, RW_SEEK_END);
    if (size > 0 && SDL_RWseek(source, 0, RW_SEEK_SET) == 0) {
        font->file.resize(static_cast<std::size_t>(size));
        if (SDL_RWread(source, font->file.data(), 1, size) != size) font->file.clear();
    }
    SDL_RWclose(source);

    if (FT_Init_FreeType(&font->library) != 0) {
        font->library = nullptr;
        return refuseFont(font, "Couldn't init FreeType engine");
    }
    if (font->file.empty() || FT_New_Memory_Face(font->library, font->file.data(),
                                                 static_cast<FT_Long>(font->file.size()), 0, &font->face) != 0) {
        font->face = nullptr;
        return refuseFont(font, "Couldn't load font file");
    }
    FT_Face face = font->face;
    // The first Unicode (or Windows symbol) map, where the face has one; else FreeType's choice stays.
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
        const FT_CharMap map = face->charmaps[i];
        const bool unicode = (map->platform_id == 3 && (map->encoding_id == 1 || map->encoding_id == 0)) ||
                             (map->platform_id == 2 && map->encoding_id == 1) || map->platform_id == 0;
        if (unicode) {
            FT_Set_Charmap(face, map);
            break;
        }
    }
    // Fonts of bitmaps alone are no font the viewer draws with.
    if (!FT_IS_SCALABLE(face)) return refuseFont(font, "Font is not scalable");
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pointSize) * 64, 0, 0) != 0) {
        return refuseFont(font, "Couldn't set font size");
    }
    const FT_Fixed scale = face->size->metrics.y_scale;
    font->ascent = ceilPixels(FT_MulFix(face->ascender, scale));
    const int descent = ceilPixels(FT_MulFix(face->descender, scale));
    // The rows from the ascent to the descent, the baseline row included.
    font->height = font->ascent - descent + 1;
    return font;
}

void ownCloseFont(OwnFont* font)
{
    if (font == nullptr) return;
    font->glyphs.clear();
    if (font->face != nullptr) FT_Done_Face(font->face);
    if (font->library != nullptr) FT_Done_FreeType(font->library);
    delete font;
}

void ownSetFontOutline(OwnFont* font, int outline)
{
    font->outline = outline;
    font->glyphs.clear();
}

int ownGetFontOutline(const OwnFont* font)
{
    return font->outline;
}

int ownSizeUTF8(OwnFont* font, const char* text, int* w, int* h)
{
    int width = 0;
    int height = 0;
    if (!measureCodes(*font, ttfGlyphCodes(text), width, height)) return -1;
    if (w != nullptr) *w = width;
    if (h != nullptr) *h = height;
    return 0;
}

SDL_Surface* ownRenderUTF8Blended(OwnFont* font, const char* text, SDL_Color fg)
{
    const std::vector<Uint16> codes = ttfGlyphCodes(text);
    int w = 0;
    int h = 0;
    if (!measureCodes(*font, codes, w, h) || w == 0) {
        SDL_SetError("Text has zero width");
        return nullptr;
    }
    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, alphaMask);
    if (image == nullptr) return nullptr;
    // SDL 1.2 keeps the pitch in 16 bits; a row it cannot hold would put every glyph row astray.
    if (image->pitch / 4 < w) {
        SDL_FreeSurface(image);
        SDL_SetError("Text is too wide");
        return nullptr;
    }
    const Uint32 colour = (static_cast<Uint32>(fg.r) << 16) | (static_cast<Uint32>(fg.g) << 8) | fg.b;
    // Every pixel starts in the text's colour, fully transparent.
    SDL_FillRect(image, nullptr, colour);
    if (SDL_LockSurface(image) != 0) {
        SDL_FreeSurface(image);
        return nullptr;
    }
    const bool drawn = walkPlaces(*font, codes, [&](const OwnGlyphPlace& place, const OwnGlyph& glyph) {
        orCoverage(image, place, glyph, colour);
    });
    SDL_UnlockSurface(image);
    if (!drawn) {
        SDL_FreeSurface(image);
        SDL_SetError("Couldn't render glyph");
        return nullptr;
    }
    return image;
}

bool ownPlaceGlyphsUTF8(OwnFont* font, const char* text, std::vector<OwnGlyphPlace>& places)
{
    places.clear();
    return walkPlaces(*font, ttfGlyphCodes(text),
                      [&](const OwnGlyphPlace& place, const OwnGlyph&) { places.push_back(place); });
}
