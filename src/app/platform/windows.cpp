// windows - the viewer on Windows: no sleep between frames, files through the C runtime and MoveFileEx,
// no fault signals to keep
// There is no X connection to sleep on, so the main loop never waits between frames.

#include "app/platform/platform.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <sys/stat.h>

#include "platform/files.h"

namespace {

// The system's words for an error GetLastError gave, without their line end.
std::string systemMessage(DWORD error)
{
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length == 0 ? "error " + std::to_string(error) : std::string(text, length);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

}  // namespace

EventWait startEventWait(bool)
{
    return {nullptr};
}

void waitForEvents(const EventWait&) {}

// Windows has no quit signals to hold back from the drawing threads.
struct QuitSignalsHeld::Kept {};

QuitSignalsHeld::QuitSignalsHeld() = default;

QuitSignalsHeld::~QuitSignalsHeld() = default;

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& failure)
{
    // The new file is made beside the path, so the move stays in one folder, under a name only this call
    // creates: _O_EXCL refuses one that already exists.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::random_device random;
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = folder + ".vindrasolek-" + std::to_string(random());
        descriptor =
            _open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        failure = std::strerror(errno);
        return false;
    }
    bool written = writeAll(descriptor, bytes);
    if (!written) failure = std::strerror(errno);
    if (_close(descriptor) != 0 && written) {
        written = false;
        failure = std::strerror(errno);
    }
    if (written &&
        MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        written = false;
        failure = systemMessage(GetLastError());
    }
    if (!written) _unlink(temporary.c_str());
    return written;
}

struct FaultSignalActions::Kept {};

FaultSignalActions::FaultSignalActions() : kept_(std::make_unique<Kept>()) {}

FaultSignalActions::~FaultSignalActions() = default;

void FaultSignalActions::restore() const {}
