// contract - the readings and the writing of what the launcher and the viewer agree on

#include "contract/contract.h"

#include <cstring>

#include "data/format.h"

std::string fontFileName(const std::string& family)
{
    return family + ".ttf";
}

int drawThreadCount(const char* text)
{
    if (text == nullptr || *text == '\0') return 1;
    int count = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return 1;
        count = count * 10 + (*c - '0');
        if (count > mostDrawThreads) return 1;
    }
    return count < 2 ? 1 : count;
}

bool waitForEventsAsked(const char* value)
{
    return value != nullptr && std::strcmp(value, waitForEventsOn) == 0;
}

std::string configText(std::uint32_t width, std::uint32_t height, const std::string& dataPath)
{
    return std::to_string(width) + " " + std::to_string(height) + "\n" + dataPath + "\n";
}

bool configCarriesPath(std::string_view path)
{
    return path.find_first_of("\r\n") == std::string_view::npos;
}

ViewerConfig parseConfigText(std::string_view bytes)
{
    std::string_view lines[2];
    std::size_t count = 0;
    const std::string_view lastLine = forEachEndedLine(bytes, [&](std::string_view line) {
        if (count < 2) lines[count] = line;
        ++count;
    });
    if (count < 2) lines[count] = lastLine;
    ViewerConfig config = {false, 0, 0, std::string(lines[1])};
    const std::vector<std::string> fields = split(std::string(lines[0]), ' ');
    if (fields.size() == 2) {
        config.sized = true;
        config.width = static_cast<std::uint32_t>(toInt(fields[0]));
        config.height = static_cast<std::uint32_t>(toInt(fields[1]));
    }
    return config;
}

bool pathIsUtf8(std::string_view path)
{
    bool beyondAscii = false;
    for (std::size_t at = 0; at < path.size();) {
        const unsigned char lead = static_cast<unsigned char>(path[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        beyondAscii = true;
        // The bytes that follow the lead and the range the first of them must lie in: the ranges leave out
        // the overlong forms (E0 and F0 leads), the surrogates (ED) and what lies above U+10FFFF (F4).
        std::size_t following = 0;
        unsigned char lowest = 0x80;
        unsigned char highest = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            following = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            following = 2;
            if (lead == 0xE0) lowest = 0xA0;
            if (lead == 0xED) highest = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            following = 3;
            if (lead == 0xF0) lowest = 0x90;
            if (lead == 0xF4) highest = 0x8F;
        } else {
            return false;
        }
        if (path.size() - at - 1 < following) return false;
        for (std::size_t k = 1; k <= following; ++k) {
            const unsigned char byte = static_cast<unsigned char>(path[at + k]);
            if (byte < (k == 1 ? lowest : 0x80) || byte > (k == 1 ? highest : 0xBF)) return false;
        }
        at += following + 1;
    }
    return beyondAscii;
}

std::string_view withoutByteOrderMark(std::string_view bytes)
{
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    return bytes.substr(0, mark.size()) == mark ? bytes.substr(mark.size()) : bytes;
}

std::vector<std::string> split(std::string text, char delimiter)
{
    std::vector<std::string> fields;
    forEachField(text, delimiter, [&fields](std::string_view field) { fields.emplace_back(field); });
    return fields;
}

std::int32_t toInt(std::string text)
{
    const std::size_t length = std::strlen(text.c_str());
    // Unsigned arithmetic wraps modulo 2^32 without undefined behaviour; the result is read back
    // as the signed value with the same bits.
    std::uint32_t result = 0;
    std::uint32_t weight = 1;
    for (std::size_t k = 0; k < length; ++k) {
        const signed char byte = static_cast<signed char>(text[length - 1 - k]);
        const std::uint32_t digit = static_cast<std::uint32_t>(static_cast<std::int32_t>(byte) - 48);
        result += digit * weight;
        weight *= 10;
    }
    return static_cast<std::int32_t>(result);
}
