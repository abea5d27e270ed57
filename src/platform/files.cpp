// files - whole writes to an open file descriptor

#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace {

// The most bytes one call is handed: every system's write takes this much in one count.
constexpr std::size_t largestWrite = std::size_t{1} << 30;

}  // namespace

bool writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto written = write(descriptor, bytes.data(), std::min(bytes.size(), largestWrite));
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing leaves errno as it was: the disk is full.
        if (written == 0) errno = ENOSPC;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
