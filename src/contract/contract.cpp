// contract - the readings and the writing of what the launcher and the viewer agree on

#include "contract/contract.h"

#include <cstring>

#include "data/format.h"

// Turns the small texts two programs exchange into values and back, keeping no state between
// calls. parseConfigText cuts the bytes into lines, passes the first through split and its two
// fields through toInt, and keeps the second as the path; configText writes the form it reads. A
// path survives that round trip only if configCarriesPath accepts it. A byte-order mark has to be
// taken off with withoutByteOrderMark before parsing. Bad input raises no error: a bad thread
// count gives 1, and a non-digit in a size still adds to the number.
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
        // Checked after each digit, so count enters a step as at most 64 and leaves it as at most
        // 649: a long run of digits cannot overflow. "065" gives 0, 6, then 65, and returns 1.
        if (count > mostDrawThreads) return 1;
    }
    return count < 2 ? 1 : count;
}

bool waitForEventsAsked(const char* value)
{
    return value != nullptr && std::strcmp(value, waitForEventsOn) == 0;
}

bool logEndsWithShutdown(std::string_view log)
{
    const std::string end = std::string(ttfQuitLine) + "\n" + sdlQuitLine + "\n";
    // Only whole lines count: the end must follow a line feed or stand at the log's start.
    if (log.size() < end.size() || log.substr(log.size() - end.size()) != end) return false;
    // The equal-size case comes first, as the index would wrap below zero there.
    return log.size() == end.size() || log[log.size() - end.size() - 1] == '\n';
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
    // Text without a final line feed still counts as a line: "800 600\nd.txt" ends one line, so
    // "d.txt" lands in lines[1]. Empty bytes leave both lines empty.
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

std::size_t wellFormedUtf8Length(std::string_view text)
{
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    // The range the second byte must lie in leaves out the overlong forms (E0 and F0 leads), the
    // surrogates (ED) and what lies above U+10FFFF (F4).
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        return 0;
    }
    // The size test must come first, since byte(1) may lie past the end of a cut-off sequence.
    if (text.size() < length || byte(1) < secondLow || byte(1) > secondHigh) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

bool pathIsUtf8(std::string_view path)
{
    bool beyondAscii = false;
    for (std::size_t at = 0; at < path.size();) {
        if (static_cast<unsigned char>(path[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = wellFormedUtf8Length(path.substr(at));
        if (length == 0) return false;
        beyondAscii = true;
        at += length;
    }
    // Pure ASCII, the empty path included, gets here with false.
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
        // Bytes outside '0' to '9' are not refused: "-5" gives 5 + (45 - 48) * 10 = -25.
        const std::uint32_t digit = static_cast<std::uint32_t>(static_cast<std::int32_t>(byte) - 48);
        result += digit * weight;
        weight *= 10;
    }
    return static_cast<std::int32_t>(result);
}
