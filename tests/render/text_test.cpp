// text_test - outlined text images: rim, letters on top, the font's outline reset, texts with no image

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "pixels.h"
#include "render/plot.h"
#include "render/plot_internal.h"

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

// The pixel of an image, transparent black outside it.
Rgba rgbaOrClearAt(SDL_Surface* surface, int x, int y)
{
    if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return {0, 0, 0, 0};
    return rgbaAt(surface, x, y);
}

std::string describe(Rgba c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

bool sameRgba(Rgba a, Rgba b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The two images a composite is made of, rendered straight from SDL_ttf.
struct Parts {
    SDL_Surface* rim;
    SDL_Surface* letters;
};

Parts renderParts(TTF_Font* font, const std::string& text, SDL_Color fill, SDL_Color outline, int outlineWidth)
{
    TTF_SetFontOutline(font, outlineWidth);
    SDL_Surface* rimImage = TTF_RenderUTF8_Blended(font, text.c_str(), outline);
    TTF_SetFontOutline(font, 0);
    return {rimImage, TTF_RenderUTF8_Blended(font, text.c_str(), fill)};
}

// Checks a composite against its parts: where the letters are opaque it holds the fill colour at their
// shifted place, with the rim's alpha (the copy leaves the rim's alpha as it is); where they are
// transparent it is the rim's pixel unchanged, so it is transparent where both are. Pixels where the
// letters are partly transparent depend on the blender.
::testing::AssertionResult composedOf(SDL_Surface* image, const Parts& parts, SDL_Color fill, int outlineWidth,
                                      int& opaqueLetters, int& rimOnly)
{
    if (image->w != parts.rim->w || image->h != parts.rim->h) {
        return ::testing::AssertionFailure() << "image " << image->w << " x " << image->h << ", rim image "
                                             << parts.rim->w << " x " << parts.rim->h;
    }
    for (int y = 0; y < image->h; ++y) {
        for (int x = 0; x < image->w; ++x) {
            const Rgba letter = rgbaOrClearAt(parts.letters, x - outlineWidth, y - outlineWidth);
            const Rgba rimPixel = rgbaAt(parts.rim, x, y);
            const Rgba seen = rgbaAt(image, x, y);
            Rgba expected = rimPixel;
            if (letter.a == 255) {
                expected = {fill.r, fill.g, fill.b, rimPixel.a};
                ++opaqueLetters;
            } else if (letter.a != 0) {
                continue;
            } else if (rimPixel.a != 0) {
                ++rimOnly;
            }
            if (!sameRgba(seen, expected)) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe(seen)
                                                     << ", expected " << describe(expected) << " (letters "
                                                     << describe(letter) << ", rim " << describe(rimPixel) << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(OutlinedText, TheImageIsTheRimWithTheLettersCopiedOnAtTheOutlineOffset)
{
    struct Case {
        const char* text;
        int pointSize;
        int outlineWidth;
    };
    // Sizes and rims of every text the viewer draws, and large letters with many opaque pixels.
    const Case cases[] = {
        {"Wg0", 40, 0},   {"Wg0", 40, 1},         {"Wg0", 40, 2},     {"Wg0", 40, 3},
        {"7.9", 11, 1},   {"sepal_length", 13, 1}, {"Reverse", 13, 1}, {"1.23457e+06", 13, 2},
        {"Ab\xC3\xA9", 20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.pointSize) + " points, outline " +
                     std::to_string(c.outlineWidth));
        TTF_Font* sized = TTF_OpenFont(VINDRASOLEK_TEST_FONT, c.pointSize);
        ASSERT_NE(sized, nullptr) << TTF_GetError();
        const Parts parts = renderParts(sized, c.text, fill, rim, c.outlineWidth);
        SDL_Surface* image = renderOutlinedText(sized, c.text, fill, rim, c.outlineWidth);
        ASSERT_NE(parts.rim, nullptr);
        ASSERT_NE(parts.letters, nullptr);
        ASSERT_NE(image, nullptr);

        int opaqueLetters = 0;
        int rimOnly = 0;
        EXPECT_TRUE(composedOf(image, parts, fill, c.outlineWidth, opaqueLetters, rimOnly));
        // The check above saw both kinds of pixel it is about.
        EXPECT_GT(opaqueLetters, 0);
        if (c.outlineWidth > 0) {
            EXPECT_GT(rimOnly, 0);
        }

        SDL_FreeSurface(image);
        SDL_FreeSurface(parts.letters);
        SDL_FreeSurface(parts.rim);
        TTF_CloseFont(sized);
    }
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

// The screen colour that a pixel of the given colour and alpha leaves on black, when SDL's blenders
// all agree on it: fully opaque or fully transparent.
bool knownOnBlack(Rgba c, SDL_Color& shown)
{
    if (c.a == 255) shown = {c.r, c.g, c.b, 0};
    if (c.a == 0) shown = {0, 0, 0, 0};
    return c.a == 255 || c.a == 0;
}

class TextOnScreen : public InWorkingDirectory {};

TEST_F(TextOnScreen, ALabelOnScreenIsItsRimWithItsLettersOnTop)
{
    const std::unique_ptr<Application> app = startViewer({csvOf({"Wgy", "7", "3"})});
    ASSERT_NE(app->screen, nullptr);
    drawOnePlot(*app);
    const std::int64_t axis = shownAxes(*app).at(0).x;

    struct Case {
        const char* what;
        TextStyle style;
        const char* text;
        std::int64_t (*left)(const Application&, std::int64_t, int);
        std::int64_t top;
    };
    const Case cases[] = {
        {"value label at the axis bottom", labelStyle(*app), "3", labelLeft, axisBottom(*app)},
        {"axis name", nameStyle(*app), "Wgy", nameLeft, axisNameTop(*app)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Parts parts = renderParts(c.style.font, c.text, c.style.fill, c.style.outline, c.style.outlineWidth);
        ASSERT_NE(parts.rim, nullptr);
        ASSERT_NE(parts.letters, nullptr);
        const int left = static_cast<int>(c.left(*app, axis, parts.rim->w));
        const int top = static_cast<int>(c.top);
        const int offset = c.style.outlineWidth;

        // The label's rectangle and a frame of one pixel around it, which stays black.
        int checked = 0;
        for (int y = -1; y <= parts.rim->h; ++y) {
            for (int x = -1; x <= parts.rim->w; ++x) {
                // The axis line runs down onto the bottom label's top row.
                if (left + x == axis) continue;
                const Rgba letter = rgbaOrClearAt(parts.letters, x - offset, y - offset);
                const Rgba rimPixel = rgbaOrClearAt(parts.rim, x, y);
                SDL_Color expected = {0, 0, 0, 0};
                if (letter.a == 255) {
                    if (!knownOnBlack({c.style.fill.r, c.style.fill.g, c.style.fill.b, rimPixel.a}, expected)) continue;
                } else if (letter.a != 0 || !knownOnBlack(rimPixel, expected)) {
                    continue;
                }
                ++checked;
                ASSERT_TRUE(pixelIs(app->screen, left + x, top + y, expected, "label-on-screen"))
                    << "image pixel (" << x << ", " << y << "): letters " << describe(letter) << ", rim "
                    << describe(rimPixel);
            }
        }
        // Most of the rectangle has a colour every blender agrees on.
        EXPECT_GT(checked, parts.rim->w * parts.rim->h / 2);
        SDL_FreeSurface(parts.letters);
        SDL_FreeSurface(parts.rim);
    }
}

// True when both images are absent, or have the same size and format and the same bytes in every pixel.
::testing::AssertionResult sameImage(SDL_Surface* seen, SDL_Surface* expected)
{
    if (seen == nullptr || expected == nullptr) {
        if (seen == expected) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << (seen == nullptr ? "no image" : "an image") << " where "
                                             << (expected == nullptr ? "none" : "one") << " was expected";
    }
    if (seen->w != expected->w || seen->h != expected->h) {
        return ::testing::AssertionFailure() << "image " << seen->w << " x " << seen->h << ", expected "
                                             << expected->w << " x " << expected->h;
    }
    const SDL_PixelFormat& a = *seen->format;
    const SDL_PixelFormat& b = *expected->format;
    if (a.BytesPerPixel != b.BytesPerPixel || a.Rmask != b.Rmask || a.Gmask != b.Gmask || a.Bmask != b.Bmask ||
        a.Amask != b.Amask) {
        return ::testing::AssertionFailure() << "the images' pixel formats differ";
    }
    const std::size_t rowBytes = static_cast<std::size_t>(seen->w) * a.BytesPerPixel;
    SDL_LockSurface(seen);
    SDL_LockSurface(expected);
    int differingRow = -1;
    for (int y = 0; y < seen->h && differingRow == -1; ++y) {
        const Uint8* rowSeen = static_cast<const Uint8*>(seen->pixels) + y * seen->pitch;
        const Uint8* rowExpected = static_cast<const Uint8*>(expected->pixels) + y * expected->pitch;
        if (std::memcmp(rowSeen, rowExpected, rowBytes) != 0) differingRow = y;
    }
    SDL_UnlockSurface(expected);
    SDL_UnlockSurface(seen);
    if (differingRow == -1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << differingRow << " differs";
}

// The six kinds of text the viewer draws, by name.
std::vector<std::pair<std::string, TextStyle>> viewerStyles(const Application& app)
{
    return {{"value label", labelStyle(app)},         {"axis name", nameStyle(app)},
            {"read-out", readoutStyle(app)},          {"shown legend entry", shownLegendStyle(app)},
            {"hidden legend entry", hiddenLegendStyle(app)}, {"button", buttonStyle(app)}};
}

// Texts of every kind a style meets, labelled.
std::vector<std::pair<std::string, std::string>> textKinds()
{
    return {
        {"empty", ""},
        {"one letter", "W"},
        {"long", "sepal_length " + std::string(200, 'g') + " 1.23457e+06"},
        {"non-ASCII", "Ab\xC3\xA9 \xC5\xBElt\xC3\xBD \xE2\x82\xAC \xE6\x97\xA5"},
        {"invalid UTF-8", "a\xFF\xFE" "b\xC3(\xE2\x82 \x80"},
        {"too wide for a surface", std::string(20000, 'W')},
    };
}

class StyledText : public InWorkingDirectory {};

TEST_F(StyledText, EveryStyleGivesTheImageOfTheSetRenderResetSequence)
{
    auto app = startViewer({csvOf({"a", "1"})});
    for (const auto& [styleName, style] : viewerStyles(*app)) {
        ASSERT_NE(style.rimFont, nullptr) << styleName << " has no outlined twin";
        for (const auto& [kind, text] : textKinds()) {
            SCOPED_TRACE(styleName + ", " + kind + " text");
            // The first call may fill the twin's glyph cache, the second finds it warm.
            SDL_Surface* cold = renderText(style, text);
            EXPECT_EQ(TTF_GetFontOutline(style.font), 0);
            SDL_Surface* warm = renderText(style, text);
            EXPECT_EQ(TTF_GetFontOutline(style.font), 0);
            EXPECT_EQ(TTF_GetFontOutline(style.rimFont), style.outlineWidth) << "the twin keeps its outline";
            SDL_Surface* today =
                renderOutlinedText(style.font, text, style.fill, style.outline, style.outlineWidth);
            EXPECT_EQ(today == nullptr, text.empty() || kind == "too wide for a surface");
            EXPECT_TRUE(sameImage(cold, today));
            EXPECT_TRUE(sameImage(warm, today));
            for (SDL_Surface* image : {cold, warm, today}) {
                if (image != nullptr) SDL_FreeSurface(image);
            }
        }
    }
}

TEST_F(StyledText, AStyleWithoutAFittingTwinTakesTheSetRenderResetSequence)
{
    auto app = startViewer({csvOf({"a", "1"})});
    TextStyle withoutTwin = labelStyle(*app);
    withoutTwin.rimFont = nullptr;
    // uiFont's twin has a rim of 1; a read-out's rim is 2, and a style of rim 0 wants none.
    TextStyle twinTooThin = readoutStyle(*app);
    twinTooThin.rimFont = app->uiRimFont;
    TextStyle noRim = nameStyle(*app);
    noRim.outlineWidth = 0;
    const std::pair<std::string, TextStyle> styles[] = {
        {"no twin", withoutTwin}, {"a twin of another width", twinTooThin}, {"rim 0", noRim}};
    for (const auto& [styleName, style] : styles) {
        for (const auto& [kind, text] : textKinds()) {
            SCOPED_TRACE(styleName + ", " + kind + " text");
            const int twinOutline = style.rimFont == nullptr ? 0 : TTF_GetFontOutline(style.rimFont);
            SDL_Surface* seen = renderText(style, text);
            EXPECT_EQ(TTF_GetFontOutline(style.font), 0);
            if (style.rimFont != nullptr) {
                EXPECT_EQ(TTF_GetFontOutline(style.rimFont), twinOutline);
            }
            SDL_Surface* today =
                renderOutlinedText(style.font, text, style.fill, style.outline, style.outlineWidth);
            EXPECT_TRUE(sameImage(seen, today));
            for (SDL_Surface* image : {seen, today}) {
                if (image != nullptr) SDL_FreeSurface(image);
            }
        }
    }
}

TEST_F(StyledText, TwinsOpenExactlyWhenTheirFontsDo)
{
    {
        // Without the font file neither the fonts nor their twins open, and no style gives an image.
        auto app = startViewer({csvOf({"a", "1"}), 1000, 400, false});
        ASSERT_EQ(app->uiFont, nullptr);
        EXPECT_EQ(app->uiRimFont, nullptr);
        EXPECT_EQ(app->labelRimFont, nullptr);
        EXPECT_EQ(app->readoutRimFont, nullptr);
        for (const auto& [styleName, style] : viewerStyles(*app)) {
            EXPECT_EQ(renderText(style, "Flip"), nullptr) << styleName;
        }
    }
    auto app = startViewer({csvOf({"a", "1"})});
    const struct {
        const char* name;
        TTF_Font* font;
        TTF_Font* twin;
        int outline;
    } fonts[] = {{"uiFont", app->uiFont, app->uiRimFont, 1},
                 {"labelFont", app->labelFont, app->labelRimFont, 1},
                 {"readoutFont", app->readoutFont, app->readoutRimFont, 2}};
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        ASSERT_NE(f.font, nullptr);
        ASSERT_NE(f.twin, nullptr);
        EXPECT_NE(f.twin, f.font);
        EXPECT_EQ(TTF_GetFontOutline(f.font), 0);
        EXPECT_EQ(TTF_GetFontOutline(f.twin), f.outline);
        EXPECT_EQ(TTF_FontHeight(f.twin), TTF_FontHeight(f.font)) << "the same file at the same size";
    }
}

}  // namespace
