// files - whole writes to an open file, which the viewer's and the launcher's system layers share
// Free of SDL: both programs link it.
#pragma once

#include <string_view>

// Writes every byte to the file descriptor, across short writes and interruptions; false with errno set.
bool writeAll(int descriptor, std::string_view bytes);
