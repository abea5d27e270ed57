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

bool logEndsWithShutdown(std::string_view log)
{
    const std::string end = std::string(ttfQuitLine) + "\n" + sdlQuitLine + "\n";
    // Only whole lines count: the end must follow a line feed or stand at the log's start.
    if (log.size() < end.size() || log.substr(log.size() - end.size()) != end) return false;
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
