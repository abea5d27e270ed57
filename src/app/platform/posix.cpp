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
#include <pthread.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

// The signals classic SDL's parachute catches.
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGQUIT};

// The signals SDL turns into a quit event.
constexpr int quitSignals[] = {SIGINT, SIGTERM};

// The pipe a quit signal writes to, so that the sleep wakes whenever it comes and in whichever thread it
// is taken: a byte written before the sleep begins ends it at once. -1 while there is none.
int wakeReader = -1;
int wakeWriter = -1;
// SDL's own actions for the quit signals, which the wake's handler runs first.
struct sigaction sdlQuitActions[std::size(quitSignals)];

void wakeTheSleep(int signalNumber, siginfo_t* info, void* context)
{
    const int saved = errno;
    for (std::size_t i = 0; i < std::size(quitSignals); ++i) {
        if (quitSignals[i] != signalNumber) continue;
        const struct sigaction& sdl = sdlQuitActions[i];
        if ((sdl.sa_flags & SA_SIGINFO) != 0) {
            sdl.sa_sigaction(signalNumber, info, context);
        } else if (sdl.sa_handler != SIG_DFL && sdl.sa_handler != SIG_IGN) {
            sdl.sa_handler(signalNumber);
        }
    }
    const char byte = 0;
    const ssize_t ignored = write(wakeWriter, &byte, 1);
    (void)ignored;
    errno = saved;
}

// Puts the wake's handler before SDL's on each quit signal SDL handles; false when there is no pipe.
bool wakeOnQuitSignals()
{
    int ends[2];
    if (wakeReader >= 0) return true;
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    wakeReader = ends[0];
    wakeWriter = ends[1];
    for (std::size_t i = 0; i < std::size(quitSignals); ++i) {
        sigaction(quitSignals[i], nullptr, &sdlQuitActions[i]);
        // A signal SDL left at its default ends the viewer anyway; one ignored stays ignored.
        const bool handled = (sdlQuitActions[i].sa_flags & SA_SIGINFO) != 0 ||
                             (sdlQuitActions[i].sa_handler != SIG_DFL && sdlQuitActions[i].sa_handler != SIG_IGN);
        if (!handled) continue;
        struct sigaction wake = sdlQuitActions[i];
        wake.sa_sigaction = wakeTheSleep;
        wake.sa_flags = (sdlQuitActions[i].sa_flags | SA_SIGINFO) & ~SA_RESETHAND;
        sigaction(quitSignals[i], &wake, nullptr);
    }
    return true;
}

// Takes the bytes the quit signals wrote: whatever they asked is in SDL's queue by now.
void drainWakes()
{
    char bytes[64];
    while (wakeReader >= 0 && read(wakeReader, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

struct QuitSignalsHeld::Kept {
    sigset_t mask;
};

QuitSignalsHeld::QuitSignalsHeld() : kept_(std::make_unique<Kept>())
{
    sigset_t quit;
    sigemptyset(&quit);
    for (const int s : quitSignals) sigaddset(&quit, s);
    pthread_sigmask(SIG_BLOCK, &quit, &kept_->mask);
}

QuitSignalsHeld::~QuitSignalsHeld()
{
    pthread_sigmask(SIG_SETMASK, &kept_->mask, nullptr);
}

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
    // Without the pipe a quit signal could come between the last look at the queue and the sleep, and
    // the viewer would sleep until the next input.
    if (!wakeOnQuitSignals()) {
        wait.display = nullptr;
        return wait;
    }
    // Classic SDL's timer thread wakes every millisecond for as long as the timer subsystem runs, and the
    // viewer sets no timer.
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    return wait;
}

void waitForEvents(const EventWait& wait)
{
    if (wait.display == nullptr) return;
    Display* const display = static_cast<Display*>(wait.display);
    // A quit signal taken from here on leaves a byte in the pipe, which ends the sleep below at once.
    drainWakes();
    // The pump moves whatever Xlib has read into SDL's queue (under sdl12-compat through SDL2's queue);
    // an event waiting there is handled now, never slept through.
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) != 0) return;
    // Flushes the requests of the frame just shown and counts the events Xlib holds or can read now: only
    // with none of them does the socket tell when the next one comes.
    if (XEventsQueued(display, QueuedAfterFlush) != 0) return;
    pollfd ready[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeReader, POLLIN, 0}};
    // Any return ends the sleep: input, or a quit signal's byte (SDL has made a quit event of it, which
    // the next look at the queue handles), or an interruption. A wake-up that brings no SDL event still
    // ends in a frame.
    poll(ready, 2, -1);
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
