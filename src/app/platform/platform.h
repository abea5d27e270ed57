// platform - what the viewer does differently on each system: the sleep between frames, a file written
// whole, the fault signals' actions around SDL's start-up
// One implementation file per system, chosen by the build: posix.cpp (POSIX and X11), windows.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// [SECTION] Waiting for events

// How the main loop sleeps between frames; display is null when it never does.
struct EventWait {
    // What the window's events come through (Xlib's Display on X11, the window's HWND on Windows).
    void* display;
};

// The wait for the window SDL opened when asked; one that never sleeps when not asked, or where the window
// gives nothing to sleep on.
EventWait startEventWait(bool asked);

// Returns at once when SDL or the system holds an event; otherwise sleeps until the connection has input.
void waitForEvents(const EventWait& wait);

// The quit signals (SIGINT, SIGTERM) held back in the calling thread while this lives, so that the threads
// it starts meanwhile never take them: the main thread's sleep wakes on them. Nothing where the system
// has no such signals.
class QuitSignalsHeld {
public:
    QuitSignalsHeld();
    ~QuitSignalsHeld();
    QuitSignalsHeld(const QuitSignalsHeld&) = delete;
    QuitSignalsHeld& operator=(const QuitSignalsHeld&) = delete;

private:
    struct Kept;
    std::unique_ptr<Kept> kept_;
};

// [SECTION] Files

// Writes bytes to a new file beside path and renames it over path; on failure nothing is left and
// failure says why.
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& failure);

// [SECTION] Signals

// The actions the fault signals have when it is made, which SDL's start-up may replace by its own.
class FaultSignalActions {
public:
    FaultSignalActions();
    ~FaultSignalActions();
    FaultSignalActions(const FaultSignalActions&) = delete;
    FaultSignalActions& operator=(const FaultSignalActions&) = delete;

    // Gives the fault signals back the actions kept.
    void restore() const;

private:
    struct Kept;
    std::unique_ptr<Kept> kept_;
};
