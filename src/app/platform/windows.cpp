// windows - the viewer on Windows: the sleep on the thread's message queue, files through the C runtime
// and MoveFileEx, no fault signals to keep
// SDL's windib driver reads every event of the window from the thread's message queue, so the sleep
// between frames waits there; SDL_WaitEvent would wake every 10 ms to pump.

#include "app/platform/platform.h"

#include <SDL.h>
#include <SDL_syswm.h>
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

EventWait startEventWait(bool asked)
{
    EventWait wait = {nullptr};
    if (!asked) return wait;
    // Only windib's events all come as the thread's messages (DirectX's keys and mouse come through
    // DirectInput's events); without a window (the dummy driver) there is nothing to sleep on: the loop
    // then never waits.
    char driver[16];
    if (SDL_VideoDriverName(driver, sizeof driver) == nullptr || std::strcmp(driver, "windib") != 0) return wait;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.window == nullptr) return wait;
    wait.display = info.window;
    // Classic SDL's Windows timer ticks every 10 ms for as long as the timer subsystem runs, and the
    // viewer sets no timer.
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    return wait;
}

void waitForEvents(const EventWait& wait)
{
    if (wait.display == nullptr) return;
    SDL_Event event;
    // The frame shows what the events made of the viewer's state alone, and SDL answers a paint from the
    // frame kept: a message that gives SDL no event (Wine's mouse tracking sends a timer message a few times
    // a second while the mouse is over the window) sends the thread back to sleep without a new frame.
    for (;;) {
        // The pump takes every message the queue holds and turns them into SDL's events; an event waiting
        // there is handled now, never slept through.
        SDL_PumpEvents();
        if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) != 0) return;
        // A message that came after the pump is in the queue already: MWMO_INPUTAVAILABLE returns at once
        // for any input there, even input a call before this one has seen and left, so none is slept
        // through. Should the wait itself fail, the loop goes on drawing frames rather than hang.
        if (MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_FAILED) {
            return;
        }
    }
}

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
