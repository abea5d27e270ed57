// picture - the screen's pixels as 8-bit RGB, and RGB pixels as the bytes of a PNG file
// libpng's simplified API keeps its own error jumps inside libpng; none crosses our frames.

#include "render/plot.h"

#ifdef VINDRASOLEK_HAVE_PNG
#include <png.h>
#endif

#include <cstring>

RgbImage surfaceRgb(SDL_Surface* surface)
{
    RgbImage image = {0, 0, {}};
    if (surface == nullptr || SDL_LockSurface(surface) != 0) return image;
    image.width = static_cast<std::uint32_t>(surface->w);
    image.height = static_cast<std::uint32_t>(surface->h);
    image.rgb.resize(std::size_t{image.width} * image.height * 3);
    const int bytesPerPixel = surface->format->BytesPerPixel;
    std::uint8_t* out = image.rgb.data();
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const Uint8* row = static_cast<const Uint8*>(surface->pixels) + std::size_t{y} * surface->pitch;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // The pixel's bytes in memory order read as the native integer SDL's masks describe.
            Uint32 pixel = 0;
            const Uint8* p = row + std::size_t{x} * static_cast<std::size_t>(bytesPerPixel);
            switch (bytesPerPixel) {
            case 1:
                pixel = *p;
                break;
            case 2: {
                Uint16 two;
                std::memcpy(&two, p, 2);
                pixel = two;
                break;
            }
            case 3:
                pixel = SDL_BYTEORDER == SDL_LIL_ENDIAN ? Uint32(p[0] | p[1] << 8 | p[2] << 16)
                                                        : Uint32(p[0] << 16 | p[1] << 8 | p[2]);
                break;
            default:
                std::memcpy(&pixel, p, 4);
                break;
            }
            SDL_GetRGB(pixel, surface->format, &out[0], &out[1], &out[2]);
            out += 3;
        }
    }
    SDL_UnlockSurface(surface);
    return image;
}

#ifdef VINDRASOLEK_HAVE_PNG
std::string encodePng(const RgbImage& image, std::string& failure)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGB;
    // On plot frames the fast filter and compression measured about half the time, and no larger files.
    png.flags = PNG_IMAGE_FLAG_FAST;
    if (image.width == 0 || image.height == 0 || image.rgb.size() != std::size_t{image.width} * image.height * 3) {
        failure = "no pixels to write";
        return {};
    }
    // The bound never falls short, so one compression is enough.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr)) {
        failure = png.message;
        png_image_free(&png);
        return {};
    }
    bytes.resize(size);
    return bytes;
}
#else
// A build without libpng (the Windows one) has no encoder: it writes no picture.
std::string encodePng(const RgbImage&, std::string& failure)
{
    failure = "this build writes no PNG files";
    return {};
}
#endif
