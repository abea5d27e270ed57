// strings - the bounded C string start-up hands SDL and SDL_ttf

#include "app/application.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<char[]> toCString(std::string text)
{
    const std::size_t length = std::min<std::size_t>(text.size(), 80);
    std::unique_ptr<char[]> buffer(new char[length + 1]);
    std::memcpy(buffer.get(), text.data(), length);
    buffer[length] = '\0';
    return buffer;
}
