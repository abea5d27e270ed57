// application - the one object holding the viewer's state, its log, and its life from start-up to shutdown
// Log texts are Slovak, kept as Windows-1250 bytes. Free of SDL's headers, so the data files include it.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contract/contract.h"
#include "data/dataset.h"
#include "engine/text_font.h"

// SDL's types, named without its header: the Application holds the screen by pointer, and its colours
// convert to SDL's where they are drawn.
struct SDL_Surface;
struct SDL_Color;

// The drawing threads (engine/draw_threads.h) and the line drawers (engine/aaline.h).
class DrawThreads;
enum class LineDrawer;

// One colour of the palette: its red, green and blue.
struct PaletteColour {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;

    // The same colour as SDL draws it, its unused byte 0.
    operator SDL_Color() const;
};

// The colours start-up gives the Application's Palette members.
namespace palette {
constexpr PaletteColour darkGreen = {70, 120, 70};
constexpr PaletteColour paleGreen = {190, 240, 190};
constexpr PaletteColour offWhite = {250, 250, 250};
constexpr PaletteColour midGray = {110, 110, 110};
constexpr PaletteColour dimGray = {100, 100, 100};
constexpr PaletteColour paleRed = {255, 201, 201};
constexpr PaletteColour lightGray = {240, 240, 240};
constexpr PaletteColour nearBlack = {20, 20, 20};
constexpr PaletteColour brightGreen = {0, 230, 0};
constexpr PaletteColour skyBlue = {110, 200, 240};
}  // namespace palette

// The window's rectangle as SDL 1.2 holds it: a 16-bit corner and size.
struct WindowRect {
    std::int16_t x;
    std::int16_t y;
    std::uint16_t w;
    std::uint16_t h;
};

// How the frame's lines are drawn: which drawer, and on which threads.
struct LineDrawing {
    // The record lines' threads; null when the main thread draws every line.
    std::unique_ptr<DrawThreads> threads;
    LineDrawer drawer;
};

// What the viewer's environment asks of it through the contract's variables, read once at start-up.
struct ViewerSettings {
    // drawThreadCount of drawThreadsVariable.
    int drawThreads;
    // waitForEventsAsked of waitForEventsVariable.
    bool waitForEvents;
    // Where the selection and the picture go after a normal end; empty when not asked for.
    std::string selectionFile;
    std::string pictureFile;
};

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
    WindowRect screenRect;
    TTF_Font* uiFont;
    PaletteColour darkGreen;
    PaletteColour paleGreen;
    PaletteColour offWhite;
    PaletteColour midGray;
    PaletteColour dimGray;
    PaletteColour paleRed;
    TTF_Font* labelFont;
    TTF_Font* readoutFont;
    PaletteColour lightGray;
    PaletteColour nearBlack;
    PaletteColour brightGreen;
    PaletteColour skyBlue;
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
    // How the frame's lines are drawn: the drawer and the threads the settings ask for.
    LineDrawing lineDrawing;
    // What the environment asked for when the viewer started.
    ViewerSettings settings;
};

// True when a press and a release work on the any-of pair, and the range under way is drawn from it:
// Alt held, whether or not Ctrl is. Motion alone prefers Ctrl's pair.
bool pressUsesAnyOfPair(const Application& app);

// Reads the environment and the configuration, starts SDL and SDL_ttf, opens the window, loads the data,
// opens the fonts.
bool startUp(Application& app);

// The settings the process's environment gives: the one place the viewer reads its variables.
ViewerSettings readViewerSettings();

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

// A NUL-terminated copy of at most the first 80 bytes of text.
std::unique_ptr<char[]> toCString(std::string text);
