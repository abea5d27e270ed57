// text_test - outlined text images: rim, letters on top, the font's outline reset, texts with no image

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>

#include "render/plot.h"

namespace {

constexpr SDL_Color fill = {250, 10, 10, 0};
constexpr SDL_Color rim = {10, 10, 250, 0};

struct Rgba {
    Uint8 r, g, b, a;
};

Rgba rgbaAt(SDL_Surface* surface, int x, int y)
{
    SDL_LockSurface(surface);
    const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    const Uint32 pixel = reinterpret_cast<const Uint32*>(row)[x];
    SDL_UnlockSurface(surface);
    Rgba c = {};
    SDL_GetRGBA(pixel, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

class OutlinedText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        font = TTF_OpenFont(VINDRASOLEK_TEST_FONT, 13);
        ASSERT_NE(font, nullptr) << TTF_GetError();
    }
    void TearDown() override
    {
        if (font != nullptr) TTF_CloseFont(font);
        TTF_Quit();
    }

    TTF_Font* font = nullptr;
};

TEST_F(OutlinedText, NullFontGivesNoImage)
{
    EXPECT_EQ(renderOutlinedText(nullptr, "Flip", fill, rim, 1), nullptr);
}

TEST_F(OutlinedText, TheFontsOutlineIsZeroAfterEveryCall)
{
    const std::string texts[] = {"Reverse", "", std::string(1 << 20, 'W')};
    for (const std::string& text : texts) {
        for (int outline : {0, 1, 2}) {
            // A previous user left the font with some other outline.
            TTF_SetFontOutline(font, 3);
            SDL_Surface* image = renderOutlinedText(font, text, fill, rim, outline);
            EXPECT_EQ(TTF_GetFontOutline(font), 0) << "text of " << text.size() << " bytes, outline " << outline;
            if (image != nullptr) SDL_FreeSurface(image);
        }
    }
}

TEST_F(OutlinedText, AWiderRimMakesALargerImage)
{
    int previousWidth = 0;
    int previousHeight = 0;
    for (int outline : {0, 1, 2}) {
        SDL_Surface* image = renderOutlinedText(font, "Restore", fill, rim, outline);
        ASSERT_NE(image, nullptr) << "outline " << outline;
        EXPECT_GT(image->w, previousWidth) << "outline " << outline;
        // SDL_ttf never makes a line lower than the font's height, so only letters that reach
        // beyond it (descenders) make the image taller.
        EXPECT_GE(image->h, previousHeight) << "outline " << outline;
        previousWidth = image->w;
        previousHeight = image->h;
        SDL_FreeSurface(image);
    }
}

TEST_F(OutlinedText, LettersLieInsideTheirRimAtTheOutlineOffset)
{
    const std::string text = "Wg0";
    // Large letters, so that many of their pixels are fully opaque.
    TTF_CloseFont(font);
    font = TTF_OpenFont(VINDRASOLEK_TEST_FONT, 40);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    SDL_Surface* letters = TTF_RenderUTF8_Blended(font, text.c_str(), fill);
    ASSERT_NE(letters, nullptr);
    for (int outline : {0, 1, 2}) {
        SDL_Surface* image = renderOutlinedText(font, text, fill, rim, outline);
        ASSERT_NE(image, nullptr) << "outline " << outline;
        EXPECT_GE(image->w, letters->w + 2 * outline) << "outline " << outline;

        int opaqueLetterPixels = 0;
        for (int y = 0; y < letters->h; ++y) {
            for (int x = 0; x < letters->w; ++x) {
                if (rgbaAt(letters, x, y).a != 255) continue;
                ++opaqueLetterPixels;
                const Rgba seen = rgbaAt(image, x + outline, y + outline);
                ASSERT_TRUE(seen.r == fill.r && seen.g == fill.g && seen.b == fill.b)
                    << "letter pixel (" << x << ", " << y << ") with outline " << outline << " is (" << int(seen.r)
                    << ", " << int(seen.g) << ", " << int(seen.b) << ")";
            }
        }
        EXPECT_GT(opaqueLetterPixels, 100);

        // Pixels the letters leave uncovered show the rim's own colour.
        int rimOnlyPixels = 0;
        for (int y = 0; y < image->h; ++y) {
            for (int x = 0; x < image->w; ++x) {
                const Rgba seen = rgbaAt(image, x, y);
                if (seen.a > 0 && seen.r == rim.r && seen.g == rim.g && seen.b == rim.b) ++rimOnlyPixels;
            }
        }
        if (outline == 0) {
            EXPECT_EQ(rimOnlyPixels, 0) << "without outline the letters cover the rim image exactly";
        } else {
            EXPECT_GT(rimOnlyPixels, 50) << "outline " << outline;
        }
        SDL_FreeSurface(image);
    }
    SDL_FreeSurface(letters);
}

TEST_F(OutlinedText, TextsWithoutAPossibleSurfaceGiveNoImage)
{
    struct Case {
        std::string text;
        bool image;
    };
    const Case cases[] = {
        {"", false},
        {std::string(500, 'a'), true},
        // Far wider than a surface's 16-bit pitch allows.
        {std::string(20000, 'W'), false},
        {std::string(1 << 20, 'x'), false},
        {[] {
             std::string text;
             for (int i = 0; i < (1 << 19); ++i) text += "\xC3\xA9";
             return text;
         }(),
         false},
    };
    for (const Case& c : cases) {
        SDL_Surface* image = renderOutlinedText(font, c.text, fill, rim, 2);
        EXPECT_EQ(image != nullptr, c.image) << "text of " << c.text.size() << " bytes";
        if (image != nullptr) SDL_FreeSurface(image);
    }
}

}  // namespace
