// application - the one object holding the viewer's state, its log, start-up, string helpers and main loop
// Log texts are Slovak, kept as Windows-1250 bytes.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/dataset.h"
#include "data/format.h"

// The log file: one message per line, each flushed at once; writes to a file that failed to open vanish.
struct Logger {
    explicit Logger(const std::string& fileName);
    void writeLine(const std::string& text);

    std::ofstream file;
};

// Everything the running viewer holds. The destructor shuts the libraries down and logs it.
struct Application {
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    Logger logger;
    SDL_Surface* screen;
    SDL_Rect screenRect;
    TTF_Font* uiFont;
    SDL_Color darkGreen;
    SDL_Color paleGreen;
    SDL_Color offWhite;
    SDL_Color midGray;
    SDL_Color dimGray;
    SDL_Color paleRed;
    TTF_Font* labelFont;
    TTF_Font* readoutFont;
    SDL_Color lightGray;
    SDL_Color nearBlack;
    SDL_Color brightGreen;
    SDL_Color skyBlue;
    std::uint32_t windowWidth;
    std::uint32_t windowHeight;
    std::int32_t bitsPerPixel;
    std::uint32_t mouseX;
    std::uint32_t mouseY;
    bool leftButtonDown;
    bool rightButtonDown;
    bool ctrlDown;
    bool altDown;
    std::int32_t activeAxis;
    std::vector<AxisSlot> savedAxes;
    std::vector<AxisSlot> axes;
    std::map<std::string, bool> flipped;
    RangeMap allOfRanges;
    RangeMap anyOfRanges;
    std::map<std::string, ColumnRange> columnRanges;
    std::map<std::string, CellList> columns;
    double allOfAnchor, allOfCurrent;
    double anyOfAnchor, anyOfCurrent;
};

// Reads the configuration, starts SDL and SDL_ttf, opens the window, loads the data, opens the fonts.
bool startUp(Application& app);

// Reads the window size from line 1 of config.txt and the data path from line 2.
void readConfig(Application& app, std::string& dataPath);

// The window size from line 1 of config.txt's bytes when it holds exactly two fields, the data path from line 2.
void parseConfig(Application& app, std::string_view bytes, std::string& dataPath);

// SDL_Init, then TTF_Init; false (and logged) when either fails.
bool initLibraries(Application& app);

// Opens the window surface into screen, with a second try without a hardware surface.
bool setVideoMode(Application& app, std::uint32_t width, std::uint32_t height, std::int32_t depth);

// Sets the window caption to the first 80 bytes of text.
void setCaption(const std::string& text);

// Opens family + ".ttf" at the size and logs the outcome; null when it failed.
TTF_Font* openFont(Application& app, int pointSize, const std::string& family);

// The non-empty fields of text between delimiters.
std::vector<std::string> split(std::string text, char delimiter);

// Sum of (byte - '0') * 10^position over the bytes before the first NUL, wrapping at 32 bits.
std::int32_t toInt(std::string text);

// A NUL-terminated copy of at most the first 80 bytes of text.
std::unique_ptr<char[]> toCString(std::string text);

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

// The whole program: 1 after the user quit, 0 after a failed start-up.
int runViewer();
