// fixture - what every test shares: a private working directory, files in it, a started viewer, pixels
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/findings.h"
#include "app/main_loop.h"
#include "expected_log.h"
#include "scratch_directory.h"

// A scratch directory as a test's working directory; the test fails when it cannot be made.
class WorkingDirectory : public ScratchDirectory {
public:
    WorkingDirectory();
};

// Writes bytes to a file, replacing it.
void writeFile(const std::string& path, const std::string& bytes);

// The whole file as bytes; empty when it cannot be read.
std::string readFile(const std::string& path);

// Copies DejaVu Sans into the working directory as tahoma.ttf.
void installFont();

// Writes csv to data.csv in the working directory and runs the loader on it.
void loadCsv(Application& app, const std::string& csv);

// What a viewer needs to start: window size, data file contents, whether tahoma.ttf is present.
struct ViewerSetup {
    std::string csv;
    std::uint32_t width = 1000;
    std::uint32_t height = 400;
    bool font = true;
};

// Writes config.txt, data.csv and the font into the working directory, constructs the Application
// and runs startUp; the test fails when start-up fails.
std::unique_ptr<Application> startViewer(const ViewerSetup& setup);

// Sets an environment variable (unsets it for a null value) for the object's lifetime, then restores it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    bool wasSet_;
    std::string previous_;
};

// Sets SDL_VIDEODRIVER for the object's lifetime, then restores the value it had.
class VideoDriver : public ScopedVariable {
public:
    explicit VideoDriver(const char* name) : ScopedVariable("SDL_VIDEODRIVER", name) {}
};

// Sets VINDRASOLEK_DRAW_THREADS for the object's lifetime, then restores the value it had.
class ThreadSetting : public ScopedVariable {
public:
    explicit ThreadSetting(const char* value) : ScopedVariable("VINDRASOLEK_DRAW_THREADS", value) {}
};

// A test whose working directory is its own temporary directory.
class InWorkingDirectory : public ::testing::Test {
protected:
    WorkingDirectory directory;
};

// Clears the screen to black.
void clearScreen(const Application& app);

// The colour of one pixel of a surface (locked while read); black outside the surface.
SDL_Color pixelAt(SDL_Surface* surface, int x, int y);

// True when the two colours have the same red, green and blue.
bool sameColour(SDL_Color a, SDL_Color b);

// Saves the surface as a BMP in the build folder, for a person to look at after a failure.
std::string saveSurface(SDL_Surface* surface, const std::string& name);

// Pushes a key event (SDL_KEYDOWN or SDL_KEYUP).
void pushKey(Uint8 type, SDLKey key);

// Pushes a mouse button event (SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP); coordinates in the event
// are deliberately wrong, since the pump must use SDL's mouse state.
void pushButton(Uint8 type, Uint8 button);

// Moves SDL's mouse state to (x, y); the dummy driver queues a motion event for it.
void warpMouse(int x, int y);

// Pushes an event of type SDL_QUIT.
void pushQuit();
