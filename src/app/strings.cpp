// strings - the text helpers shared by start-up and the data loader

#include "app/application.h"

#include <algorithm>
#include <cstring>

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

std::unique_ptr<char[]> toCString(std::string text)
{
    const std::size_t length = std::min<std::size_t>(text.size(), 80);
    std::unique_ptr<char[]> buffer(new char[length + 1]);
    std::memcpy(buffer.get(), text.data(), length);
    buffer[length] = '\0';
    return buffer;
}
