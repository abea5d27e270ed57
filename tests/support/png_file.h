// png_file - a PNG's bytes read back through libpng's simplified API, for checking written pictures
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "png_header.h"
#include "render/plot.h"

// What a PNG file says of itself in its header chunk, and its pixels converted to 8-bit RGB.
struct DecodedPng {
    bool ok;
    std::string failure;
    std::uint32_t width;
    std::uint32_t height;
    int bitDepth;
    int colourType;
    RgbImage pixels;
};

// Reads the signature and the IHDR chunk that must follow it, then the pixels.
inline DecodedPng decodePng(const std::string& bytes)
{
    DecodedPng decoded = {false, "", 0, 0, 0, 0, {0, 0, {}}};
    const PngHeader header = pngHeader(bytes);
    if (header == PngHeader {}) {
        decoded.failure = "no PNG signature and header chunk";
        return decoded;
    }
    decoded.width = header.width;
    decoded.height = header.height;
    decoded.bitDepth = header.bitDepth;
    decoded.colourType = header.colourType;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        decoded.failure = image.message;
        return decoded;
    }
    image.format = PNG_FORMAT_RGB;
    decoded.pixels = {image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.rgb.data(), 0, nullptr)) {
        decoded.failure = image.message;
        png_image_free(&image);
        return decoded;
    }
    decoded.ok = true;
    return decoded;
}
