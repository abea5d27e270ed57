// picture_test - the frame of the final state as a PNG: 8-bit RGB of the window's size, the screen's pixels

#include <string>

#include "pixels.h"
#include "png_file.h"

namespace {

class Picture : public InWorkingDirectory {};

// PNG's colour type for RGB without alpha or palette.
constexpr int pngColourTypeRgb = 2;

// True when every pixel of the decoded picture has the surface's colour; otherwise names the first
// that differs and saves the surface.
::testing::AssertionResult holdsTheSurface(const RgbImage& picture, SDL_Surface* surface, const std::string& name)
{
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * picture.width + static_cast<std::size_t>(x)) * 3;
            const SDL_Color want = pixelAt(surface, x, y);
            const SDL_Color got = {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2], 0};
            if (!sameColour(got, want)) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe(got)
                                                     << " in the picture, " << describe(want) << " on the screen; see "
                                                     << saveSurface(surface, name);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(Picture, TheFinalFrameAsPngHoldsTheScreensPixelsAtTheWindowsSize)
{
    struct Case {
        const char* label;
        std::uint32_t width;
        std::uint32_t height;
    };
    // An odd width makes rows whose length is no multiple of four bytes.
    const Case cases[] = {{"default window", 1000, 400}, {"odd size", 333, 217}, {"narrower than the axes", 50, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkingDirectory directory;
        ViewerSetup setup;
        setup.csv = "kind,size,weight\nx,30,1.5\ny,25,2\nx,41,7\nz,12,3\n";
        setup.width = c.width;
        setup.height = c.height;
        auto app = startViewer(setup);
        ASSERT_NE(app->screen, nullptr);
        app->allOfRanges["size"] = {{20, 45}};
        app->anyOfRanges["kind"] = {{0, 0}};
        app->flipped["weight"] = true;
        app->mouseX = 32;
        app->mouseY = c.height / 2;
        // Whatever the screen held before, the final frame starts from black.
        SDL_FillRect(app->screen, nullptr, SDL_MapRGB(app->screen->format, 255, 255, 255));
        drawFinalFrame(*app);
        EXPECT_TRUE(isBlack(pixelAt(app->screen, static_cast<int>(c.width) - 1, 0)));

        std::string failure;
        const std::string png = encodePng(surfaceRgb(app->screen), failure);
        ASSERT_FALSE(png.empty()) << failure;
        const DecodedPng decoded = decodePng(png);
        ASSERT_TRUE(decoded.ok) << decoded.failure;
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.bitDepth, 8);
        EXPECT_EQ(decoded.colourType, pngColourTypeRgb);
        EXPECT_TRUE(holdsTheSurface(decoded.pixels, app->screen, std::string("picture-") + c.label));
    }
}

TEST_F(Picture, TheScreensPixelsComeOutInRedGreenBlueOrder)
{
    auto app = startViewer({});
    ASSERT_NE(app->screen, nullptr);
    SDL_Rect spot = {3, 2, 1, 1};
    SDL_FillRect(app->screen, &spot, SDL_MapRGB(app->screen->format, 10, 120, 230));
    const RgbImage image = surfaceRgb(app->screen);
    ASSERT_EQ(image.width, app->windowWidth);
    ASSERT_EQ(image.height, app->windowHeight);
    const std::size_t at = (2 * std::size_t{image.width} + 3) * 3;
    EXPECT_EQ(image.rgb[at], 10);
    EXPECT_EQ(image.rgb[at + 1], 120);
    EXPECT_EQ(image.rgb[at + 2], 230);
    EXPECT_EQ(image.rgb[at + 3], 0);
}

TEST_F(Picture, AnImageWithoutPixelsGivesNoBytesAndAReason)
{
    const RgbImage images[] = {{0, 0, {}}, {2, 2, std::vector<std::uint8_t>(11)}};
    for (const RgbImage& image : images) {
        std::string failure;
        EXPECT_TRUE(encodePng(image, failure).empty());
        EXPECT_FALSE(failure.empty());
    }
    EXPECT_EQ(surfaceRgb(nullptr).rgb.size(), 0u);
}
