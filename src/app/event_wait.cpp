// event_wait - the sleep between frames of a viewer started with VINDRASOLEK_WAIT_FOR_EVENTS=1
// It blocks in poll() on the X connection SDL reads its events from: SDL_WaitEvent would wake every 10 ms
// to pump, and an idle window would still cost a few percent of a core.

#include "app/application.h"

#ifndef _WIN32
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#endif

#include <cstring>

bool waitForEventsAsked(const char* value)
{
    return value != nullptr && std::strcmp(value, "1") == 0;
}

EventWait startEventWait(const char* value)
{
    EventWait wait = {nullptr};
    if (!waitForEventsAsked(value)) return wait;
#ifdef _WIN32
    // Windows has no X connection: the loop never waits there.
    return wait;
#else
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
#endif
}

void waitForEvents(const EventWait& wait)
{
    if (wait.display == nullptr) return;
#ifndef _WIN32
    // The pump moves whatever Xlib has read into SDL's queue (under sdl12-compat through SDL2's queue);
    // an event waiting there is handled now, never slept through.
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) != 0) return;
    // Flushes the requests of the frame just shown and counts the events Xlib holds or can read now: only
    // with none of them does the socket tell when the next one comes.
    if (XEventsQueued(wait.display, QueuedAfterFlush) != 0) return;
    pollfd connection = {ConnectionNumber(wait.display), POLLIN, 0};
    // Any return ends the sleep, a signal's too: SDL turns SIGINT and SIGTERM into a quit event that the
    // next poll of the queue handles. A wake-up that brings no SDL event still ends in a frame.
    poll(&connection, 1, -1);
#endif
}
