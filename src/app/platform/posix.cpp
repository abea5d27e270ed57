// posix - the viewer on POSIX systems with X11: the sleep on the X connection, files through POSIX's
// calls, the fault signals' actions through sigaction
// The sleep blocks in poll() on the connection SDL reads its events from: SDL_WaitEvent would wake every
// 10 ms to pump, and an idle window would still cost a few percent of a core.

#include "app/platform/platform.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

// The signals classic SDL's parachute catches.
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGQUIT};

}  // namespace

EventWait startEventWait(bool asked)
{
    EventWait wait = {nullptr};
    if (!asked) return wait;
    // Without an X11 window (the dummy driver, another window system) there is no connection to sleep on:
    // the loop then never waits.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11) return wait;
    wait.display = info.info.x11.display;
    // Classic SDL's timer thread wakes every millisecond for as long as the timer subsystem runs, and the
    // viewer sets no timer.
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    return wait;
}

void waitForEvents(const EventWait& wait)
{
    if (wait.display == nullptr) return;
    Display* const display = static_cast<Display*>(wait.display);
    // The pump moves whatever Xlib has read into SDL's queue (under sdl12-compat through SDL2's queue);
    // an event waiting there is handled now, never slept through.
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) != 0) return;
    // Flushes the requests of the frame just shown and counts the events Xlib holds or can read now: only
    // with none of them does the socket tell when the next one comes.
    if (XEventsQueued(display, QueuedAfterFlush) != 0) return;
    pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    // Any return ends the sleep, a signal's too: SDL turns SIGINT and SIGTERM into a quit event that the
    // next poll of the queue handles. A wake-up that brings no SDL event still ends in a frame.
    poll(&connection, 1, -1);
}

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& failure)
{
    // The new file is made beside the path, so the rename stays in one folder and replaces a link
    // at the path instead of writing through it; mkostemp's O_EXCL, and O_NOFOLLOW besides, refuse a
    // name that already exists, link or not.
    const std::size_t slash = path.rfind('/');
    std::string temporary =
        (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".vindrasolek-XXXXXX";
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

struct FaultSignalActions::Kept {
    std::array<struct sigaction, std::size(faultSignals)> actions;
};

FaultSignalActions::FaultSignalActions() : kept_(std::make_unique<Kept>())
{
    for (std::size_t i = 0; i < kept_->actions.size(); ++i) sigaction(faultSignals[i], nullptr, &kept_->actions[i]);
}

FaultSignalActions::~FaultSignalActions() = default;

void FaultSignalActions::restore() const
{
    for (std::size_t i = 0; i < kept_->actions.size(); ++i) sigaction(faultSignals[i], &kept_->actions[i], nullptr);
}
