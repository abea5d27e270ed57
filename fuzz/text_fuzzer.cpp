// text_fuzzer - fuzzed texts measured and drawn by our own text and by SDL_ttf 2.0.11 must agree
// Input: one byte choosing the font (the viewer's 13 or 11 points) and the outline width 0 to 2, then the
// text up to its first zero byte. Sizes, blended images and the outlined composition are compared whole.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "engine/own_text.h"
#include "render/plot.h"
#include "text_reference.h"

namespace {

constexpr SDL_Color fill = {0xb4, 0xe6, 0x8c, 0};
constexpr SDL_Color rim = {0x1e, 0x28, 0x3c, 0};
// The widest image SDL 1.2 can address with the rim around it, as the viewer's text drawing allows.
constexpr int widestText = 16000 - 2 * 2 - 2;

// Both fonts of the viewer's file at one size, opened on first use and kept, glyph caches and all.
FontPair fontsAt(int pointSize)
{
    static bool started = TTF_Init() == 0;
    require(started, "TTF_Init", SDL_GetError());
    static FontPair large = {TTF_OpenFont(VINDRASOLEK_TEST_FONT, 13), ownOpenFont(VINDRASOLEK_TEST_FONT, 13)};
    static FontPair small = {TTF_OpenFont(VINDRASOLEK_TEST_FONT, 11), ownOpenFont(VINDRASOLEK_TEST_FONT, 11)};
    const FontPair fonts = pointSize == 13 ? large : small;
    require(fonts.reference != nullptr && fonts.own != nullptr, "opening the font", SDL_GetError());
    return fonts;
}

// True when SDL_ttf can draw the text at the outline without writing outside its image.
bool referenceCanDraw(const FontPair& fonts, const std::string& text, int outline)
{
    int w = 0;
    TTF_SetFontOutline(fonts.reference, outline);
    ownSetFontOutline(fonts.own, outline);
    const bool fits = TTF_SizeUTF8(fonts.reference, zeroPadded(text).data(), &w, nullptr) == 0 && w <= widestText;
    const bool inside = referenceStaysInImage(fonts.own, zeroPadded(text).data());
    TTF_SetFontOutline(fonts.reference, 0);
    ownSetFontOutline(fonts.own, 0);
    return fits && inside;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const int outline = data[0] % 3;
    const FontPair fonts = fontsAt((data[0] / 3) % 2 == 0 ? 13 : 11);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.substr(0, text.find('\0'));

    if (!referenceCanDraw(fonts, text, outline)) {
        // Ours alone, which must stay inside its image (the sanitizers watch) and match SDL_ttf's size.
        ownSetFontOutline(fonts.own, outline);
        ImagePtr image = ownedImage(ownRenderUTF8Blended(fonts.own, zeroPadded(text).data(), fill));
        int w = 0;
        int h = 0;
        require(ownSizeUTF8(fonts.own, zeroPadded(text).data(), &w, &h) == 0, "measuring the text");
        require(image == nullptr || (image->w == w && image->h == h), "the image has the text's size");
        ownSetFontOutline(fonts.own, 0);
        return 0;
    }
    const std::string difference = textDifference(fonts, text, outline, fill);
    require(difference.empty(), "our text differs from SDL_ttf's:", difference);

    // The viewer's composition passes the text itself, so a text reading past its end depends on memory.
    if (readsPastItsEnd(text) || !referenceCanDraw(fonts, text, 0)) return 0;
    const ImagePtr expected = ownedImage(renderOutlinedText(fonts.reference, text, fill, rim, outline));
    const ImagePtr actual = ownedImage(ownOutlinedText(fonts.own, text, fill, rim, outline));
    require(imageDifference(expected.get(), actual.get()).empty(), "our outlined text differs:",
            imageDifference(expected.get(), actual.get()));
    return 0;
}
