// png_file - a PNG's bytes read back through libpng's simplified API, for checking written pictures
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>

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

inline std::uint32_t bigEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Reads the signature and the IHDR chunk that must follow it, then the pixels.
inline DecodedPng decodePng(const std::string& bytes)
{
    DecodedPng decoded = {false, "", 0, 0, 0, 0, {0, 0, {}}};
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 33 || bytes.compare(0, 8, signature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) {
        decoded.failure = "no PNG signature and header chunk";
        return decoded;
    }
    decoded.width = bigEndian32(bytes, 16);
    decoded.height = bigEndian32(bytes, 20);
    decoded.bitDepth = static_cast<unsigned char>(bytes[24]);
    decoded.colourType = static_cast<unsigned char>(bytes[25]);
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
