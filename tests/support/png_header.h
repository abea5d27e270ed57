// png_header - what a PNG's signature and leading IHDR chunk say of it, read without libpng
// Header only, so the launcher's tests, which link no libpng, read the pictures' headers as the viewer's do.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// The size, bit depth and colour type (2: RGB) a PNG's header chunk gives; all 0 when the bytes are no PNG.
struct PngHeader {
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    bool operator==(const PngHeader& o) const
    {
        return width == o.width && height == o.height && bitDepth == o.bitDepth && colourType == o.colourType;
    }
};

// The unsigned 32-bit number stored with its most significant byte first at bytes[at].
inline std::uint32_t bigEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Reads the signature and the whole IHDR chunk that must follow it.
inline PngHeader pngHeader(const std::string& bytes)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 33 || bytes.compare(0, 8, signature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) return {};
    return {bigEndian32(bytes, 16), bigEndian32(bytes, 20), static_cast<unsigned char>(bytes[24]),
            static_cast<unsigned char>(bytes[25])};
}

inline std::ostream& operator<<(std::ostream& out, const PngHeader& h)
{
    return out << h.width << "x" << h.height << " depth " << h.bitDepth << " colour type " << h.colourType;
}
