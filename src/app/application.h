// application - the one object holding the viewer's state, its log, start-up, string helpers and main loop
// Log texts are Slovak, kept as Windows-1250 bytes.
#pragma once

#include <SDL.h>
#include "engine/text_library.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/dataset.h"
#include "data/format.h"
#include "engine/draw_threads.h"

// The colours start-up gives the Application's Palette members.
namespace palette {
constexpr SDL_Color darkGreen = {70, 120, 70, 0};
constexpr SDL_Color paleGreen = {190, 240, 190, 0};
constexpr SDL_Color offWhite = {250, 250, 250, 0};
constexpr SDL_Color midGray = {110, 110, 110, 0};
constexpr SDL_Color dimGray = {100, 100, 100, 0};
constexpr SDL_Color paleRed = {255, 201, 201, 0};
constexpr SDL_Color lightGray = {240, 240, 240, 0};
constexpr SDL_Color nearBlack = {20, 20, 20, 0};
constexpr SDL_Color brightGreen = {0, 230, 0, 0};
constexpr SDL_Color skyBlue = {110, 200, 240, 0};
}  // namespace palette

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
    // Each font's outlined twin: the same file and size with the rim's outline set once, so that no text
    // changes an outline and SDL_ttf's glyph caches stay warm. Null exactly when the font is, or when the
    // twin failed to open.
    TTF_Font* uiRimFont;
    TTF_Font* labelRimFont;
    TTF_Font* readoutRimFont;
    // How the frame's lines are drawn: the drawer and the threads of VINDRASOLEK_DRAW_THREADS.
    LineDrawing lineDrawing;
};

// True when a press and a release work on the any-of pair, and the range under way is drawn from it:
// Alt held, whether or not Ctrl is. Motion alone prefers Ctrl's pair.
bool pressUsesAnyOfPair(const Application& app);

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

// True when SDL's blits reach every row of a surface of that size: at SDL 1.2's widest pixel its pitch
// fits 16 bits and its last byte a signed 32-bit offset. An empty surface gives them nothing to reach.
bool blitsCanAddress(int width, int height);

// Sets the window caption to the first 80 bytes of text.
void setCaption(const std::string& text);

// Opens family + ".ttf" at the size and logs the outcome; null when it failed.
TTF_Font* openFont(Application& app, int pointSize, const std::string& family);

// Opens the font's twin from the same file at the same size with its outline set to outlineWidth,
// writing no log line; null when the font is null or the twin fails to open.
TTF_Font* openOutlinedTwin(const TTF_Font* font, int pointSize, const std::string& family, int outlineWidth);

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

// One frame of a loop that sleeps after it: the black screen, the plot, the control bar, the flip. The
// screen keeps the frame shown, so a repaint of the window from it shows that frame.
void drawKeptFrame(Application& app);

// Xlib's display connection, named without Xlib's header.
struct _XDisplay;

// How the main loop sleeps between frames; display is null when it never does.
struct EventWait {
    // The X connection SDL reads the window's events from.
    _XDisplay* display;
};

// True when the value of VINDRASOLEK_WAIT_FOR_EVENTS (null when unset) is exactly "1".
bool waitForEventsAsked(const char* value);

// The wait for an open X11 window when waitForEventsAsked(value); one that never sleeps otherwise.
EventWait startEventWait(const char* value);

// Returns at once when SDL or Xlib holds an event; otherwise sleeps until the X connection has input.
void waitForEvents(const EventWait& wait);

// The variables that ask for the selection and the picture of the final state, each naming a file.
constexpr const char* selectionFileVariable = "VINDRASOLEK_SELECTION_FILE";
constexpr const char* pictureFileVariable = "VINDRASOLEK_PICTURE_FILE";

// Writes bytes to a new file beside path and renames it over path; on failure nothing is left and
// failure says why.
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& failure);

// Draws the frame of the current state once more on the screen, without the flip.
void drawFinalFrame(const Application& app);

// Writes the files the two variables ask for; a file that cannot be written gets one line on stderr.
void writeFindings(const Application& app);

// The whole program: 1 after the user quit, 0 after a failed start-up.
int runViewer();
