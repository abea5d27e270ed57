// main_loop - the event pump, one frame of drawing, the sleep between frames, and the run from start-up to
// shutdown
#pragma once

#include <cstdint>

// The sleep between frames differs by system: startEventWait and waitForEvents.
#include "app/platform/platform.h"

struct Application;

// Drains SDL's event queue into the Application's input state and the mouse handlers.
struct EventPump {
    // False as soon as an event asks the program to end; true once the queue is empty.
    bool poll();

    Application* app;
    std::int32_t mouseX;
    std::int32_t mouseY;
};

// One frame: the plot, the control bar, the flip, and the black screen for the next frame.
void drawFrame(Application& app);

// One frame of a loop that sleeps after it: the black screen, the plot, the control bar, the flip. The
// screen keeps the frame shown, so a repaint of the window from it shows that frame.
void drawKeptFrame(Application& app);

// The whole program: viewerEndedNormally after the user quit, viewerFailedToStart after a failed start-up.
int runViewer();
