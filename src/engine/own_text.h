// own_text - blended UTF-8 text on FreeType with SDL_ttf 2.0.11's pixels, for builds without SDL_ttf
// The calls have the shape of the TTF_ calls the text drawing makes, so either set can stand behind it.
// Each font owns its FreeType library: nothing needs starting or ending besides the font itself.
// Texts are read as SDL_ttf reads them (ttf_utf8.h): one that ends inside a sequence reads past its end.
#pragma once

#include <SDL.h>

#include <vector>

// A face of a font file at one point size, with its outline width and its rendered glyphs.
struct OwnFont;

// The face of the file at the point size (72 dpi), outline 0; null with SDL's error set when the file
// cannot be opened, is no scalable font, or the size cannot be set.
OwnFont* ownOpenFont(const char* file, int pointSize);

// Frees the font and everything rendered with it; null is ignored.
void ownCloseFont(OwnFont* font);

// Sets the width in pixels of the rim every later glyph is stroked with; 0 draws the bare letters.
void ownSetFontOutline(OwnFont* font, int outline);

// The outline width set last.
int ownGetFontOutline(const OwnFont* font);

// The width and height of the text's image at the current outline; 0, or -1 when a glyph cannot be loaded.
int ownSizeUTF8(OwnFont* font, const char* text, int* w, int* h);

// The text in fg on a transparent ARGB8888 image, coverage as alpha; null with SDL's error set for an
// image of no width (the empty text among them), a glyph that cannot be rendered or an image too wide.
SDL_Surface* ownRenderUTF8Blended(OwnFont* font, const char* text, SDL_Color fg);

// Where one glyph's coverage goes: the row-major pixel index of its top-left corner in an image as wide
// as the text (row y, column x, either of which may lie outside it), and the columns and rows it writes.
// A row that runs past the image's right edge goes on at the start of the next row, as in SDL_ttf.
struct OwnGlyphPlace {
    int x;
    int y;
    int width;
    int rows;
};

// The places of the text's glyphs in drawing order at the current outline; false when a glyph cannot be
// rendered. Coverage that would land before the image's first pixel is dropped by the render.
bool ownPlaceGlyphsUTF8(OwnFont* font, const char* text, std::vector<OwnGlyphPlace>& places);
