// findings - the selection and the picture of the final state, written after a normal end when asked for
// Each file is written whole under a new name beside its path and renamed into place, or not at all.

#include "app/application.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "render/plot.h"
#include "ui/interaction.h"

#ifndef _WIN32
namespace {

// The path a variable names; empty when the variable is unset or empty.
std::string requestedPath(const char* variable)
{
    const char* value = std::getenv(variable);
    return value == nullptr ? std::string() : std::string(value);
}

// Writes every byte to the descriptor, across short writes and interruptions.
bool writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing leaves errno as it was: the disk is full.
        if (written == 0) errno = ENOSPC;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// One line on stderr naming the variable whose file was not written; the path itself may hold any byte.
void reportFailure(const char* variable, const std::string& reason)
{
    std::fprintf(stderr, "vindrasolek: the file %s names was not written: %s\n", variable, reason.c_str());
}

}  // namespace

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& failure)
{
    // The new file is made beside the path, so the rename stays in one folder and replaces a link
    // at the path instead of writing through it; mkostemp's O_EXCL, and O_NOFOLLOW besides, refuse a
    // name that already exists, link or not.
    const std::size_t slash = path.rfind('/');
    std::string temporary = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                            ".vindrasolek-XXXXXX";
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        failure = std::strerror(errno);
        return false;
    }
    bool written = writeAll(descriptor, bytes);
    int error = written ? 0 : errno;
    if (close(descriptor) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        failure = std::strerror(error);
    }
    return written;
}

#endif

void drawFinalFrame(const Application& app)
{
    // The frame the loop would draw next, left unflipped: the window keeps showing the last one.
    SDL_FillRect(app.screen, nullptr, 0);
    drawPlot(app);
    drawControlBar(app);
}

void writeFindings(const Application& app)
{
#ifdef _WIN32
    // Only the Linux launcher asks for these files; the Windows build writes neither: it has no libpng,
    // and writeWholeFile replaces a file with POSIX's calls.
    (void)app;
#else
    const std::string selectionPath = requestedPath(selectionFileVariable);
    std::string failure;
    if (!selectionPath.empty() && !writeWholeFile(selectionPath, selectionCsv(app), failure)) {
        reportFailure(selectionFileVariable, failure);
    }
    const std::string picturePath = requestedPath(pictureFileVariable);
    if (picturePath.empty()) return;
    drawFinalFrame(app);
    const std::string png = encodePng(surfaceRgb(app.screen), failure);
    if (png.empty() || !writeWholeFile(picturePath, png, failure)) reportFailure(pictureFileVariable, failure);
#endif
}
