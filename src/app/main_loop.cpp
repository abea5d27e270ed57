// main_loop - the event pump, one frame of drawing, and the run from start-up to shutdown

#include "app/main_loop.h"

#include <SDL.h>

#include "app/application.h"
#include "app/findings.h"
#include "render/plot.h"
#include "ui/interaction.h"

namespace {

// Height above which a motion reaches the motion handler.
constexpr std::uint32_t motionHandlerTop = 20;

}  // namespace

// Drains the whole queue before the caller draws, so a burst of events costs one frame. A quit
// returns false at once, leaving later events unread; key and button states persist in the
// Application between calls.
bool EventPump::poll()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Handlers get the position SDL reports now, never the coordinates inside the event.
        SDL_GetMouseState(&mouseX, &mouseY);
        switch (event.type) {
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_LCTRL) app->ctrlDown = true;
            if (event.key.keysym.sym == SDLK_LALT) app->altDown = true;
            break;
        case SDL_KEYUP:
            // Escape ends the run on its release; pressing it changes nothing.
            if (event.key.keysym.sym == SDLK_ESCAPE) return false;
            if (event.key.keysym.sym == SDLK_LCTRL) app->ctrlDown = false;
            if (event.key.keysym.sym == SDLK_LALT) app->altDown = false;
            break;
        case SDL_MOUSEMOTION:
            app->mouseX = static_cast<std::uint32_t>(mouseX);
            app->mouseY = static_cast<std::uint32_t>(mouseY);
            // The position is stored even when the handler is skipped: at y = 20 only mouseX and
            // mouseY change, at y = 21 onMouseMotion runs too.
            if (app->mouseY > motionHandlerTop) onMouseMotion(*app);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // The flag changes before the handler runs, so onMouseButtonDown finds the button
                // down and onMouseButtonUp finds it already up.
                app->leftButtonDown = true;
                onMouseButtonDown(*app, mouseX);
            } else if (event.button.button == SDL_BUTTON_RIGHT) {
                // A right press only sets its flag; the handler is called on release, with false
                // for the button.
                app->rightButtonDown = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                app->leftButtonDown = false;
                onMouseButtonUp(*app, mouseX, mouseY, true);
            } else if (event.button.button == SDL_BUTTON_RIGHT) {
                app->rightButtonDown = false;
                onMouseButtonUp(*app, mouseX, mouseY, false);
            }
            break;
        case SDL_QUIT:
            return false;
        default:
            break;
        }
    }
    return true;
}

void drawFrame(Application& app)
{
    drawPlot(app);
    drawControlBar(app);
    SDL_Flip(app.screen);
    SDL_FillRect(app.screen, nullptr, 0);
}

// Clears before drawing rather than after the flip, so the surface is not blanked while the loop
// sleeps in waitForEvents.
void drawKeptFrame(Application& app)
{
    SDL_FillRect(app.screen, nullptr, 0);
    drawPlot(app);
    drawControlBar(app);
    SDL_Flip(app.screen);
}

int runViewer()
{
    Application app;
    if (!startUp(app)) return viewerFailedToStart;
    EventPump pump = {&app, 0, 0};
    const EventWait wait = startEventWait(app.settings.waitForEvents);
    while (pump.poll()) {
        if (wait.display == nullptr) {
            drawFrame(app);
        } else {
            drawKeptFrame(app);
            waitForEvents(wait);
        }
    }
    // Runs while app still lives: the picture is drawn on app.screen, and app's destructor quits
    // SDL.
    writeFindings(app);
    return viewerEndedNormally;
}
