// startup - reads the environment and config.txt, starts SDL and SDL_ttf, opens the window, loads the data,
// opens the fonts

#include "app/application.h"

#include <SDL.h>
#include "engine/text_library.h"

#include <cstdlib>
#include <fstream>
#include <utility>

#include "app/platform/platform.h"
#include "engine/draw_threads.h"
#include "platform/text_files.h"
#include "render/plot.h"

namespace {

// Log texts, split where a hex escape would otherwise swallow the next letter.
const char* const sdlInitDone = "SDL_Init: SDL bolo \xFAspe\x9Ane inicializovan\xE9";
const char* const sdlInitFailed = "!SDL_Init: Nastala chyba pri inicializ\xE1"
                                  "cii SDL: ";
const char* const ttfInitDone = "TTF_Init: Kni\x9Enice pre TTF fonty boli \xFAspe\x9Ane na\xE8\xEDtan\xE9";
const char* const ttfInitFailed = "!TTF_Init: Nastala chyba pri na\xE8\xEDtavan\xED kni\x9En\xED"
                                  "c pre TTF fonty: ";
const char* const videoModeDone = "SDL_SetVideoMode: Rozl\xED\x9A"
                                  "enie nastaven\xE9 na ";
const char* const videoModeDepth = " pixelov, farebn\xE1 h\xE5"
                                   "bka ";
const char* const videoModeFailed = "SDL_SetVideoMode: Nastala chyba pri nastavovan\xED rozl\xED\x9A"
                                    "enia ";
const char* const tooLargeToDraw = "Okno je pr\xEDli\x9A ve\xBEk\xE9 pre SDL";
const char* const fontDone = "TTF_OpenFont: TTF font ";
const char* const fontDoneEnd = " bol \xFAspe\x9Ane na\xE8\xEDtan\xFD";
const char* const fontFailed = "!TTF_OpenFont: Nastala chyba pri na\xE8\xEDtavan\xED fontu ";

constexpr Uint32 initFlags = SDL_INIT_TIMER | SDL_INIT_VIDEO;
constexpr Uint32 videoFlags = SDL_HWSURFACE | SDL_DOUBLEBUF | SDL_ANYFORMAT;
constexpr Uint32 softwareVideoFlags = SDL_DOUBLEBUF | SDL_ANYFORMAT;
constexpr double dragStartValue = -100.0;

void setPalette(Application& app)
{
    app.darkGreen = palette::darkGreen;
    app.paleGreen = palette::paleGreen;
    app.offWhite = palette::offWhite;
    app.midGray = palette::midGray;
    app.dimGray = palette::dimGray;
    app.paleRed = palette::paleRed;
    app.lightGray = palette::lightGray;
    app.nearBlack = palette::nearBlack;
    app.brightGreen = palette::brightGreen;
    app.skyBlue = palette::skyBlue;
}

}  // namespace

bool startUp(Application& app)
{
    app.settings = readViewerSettings();
    std::string dataPath;
    readConfig(app, dataPath);
    // Classic SDL's parachute shuts SDL down inside a fault signal's handler, freeing the screen while
    // drawing threads may still write to it, so the viewer would end by a fault of its own instead of the
    // signal; with drawing threads the fault signals keep the actions they had before SDL started.
    const FaultSignalActions beforeSdl;
    if (!initLibraries(app)) return false;
    if (!setVideoMode(app, app.windowWidth, app.windowHeight, app.bitsPerPixel)) return false;
    {
        // The drawing threads start with the quit signals held back, and keep them so: a quit signal then
        // goes to a thread that wakes the sleep between frames.
        const QuitSignalsHeld held;
        app.lineDrawing.threads = startDrawThreads(app.settings.drawThreads);
    }
    if (app.lineDrawing.threads != nullptr) beforeSdl.restore();
    setCaption("Vindrasolek");
    loadDataFile(app, dataPath);
    app.uiFont = openFont(app, uiPointSize, viewerFontFamily);
    app.labelFont = openFont(app, labelPointSize, viewerFontFamily);
    app.readoutFont = openFont(app, readoutPointSize, viewerFontFamily);
    app.uiRimFont = openOutlinedTwin(app.uiFont, uiPointSize, viewerFontFamily, uiRimWidth);
    app.labelRimFont = openOutlinedTwin(app.labelFont, labelPointSize, viewerFontFamily, labelRimWidth);
    app.readoutRimFont = openOutlinedTwin(app.readoutFont, readoutPointSize, viewerFontFamily, readoutRimWidth);
    setPalette(app);
    app.allOfAnchor = app.allOfCurrent = dragStartValue;
    app.anyOfAnchor = app.anyOfCurrent = dragStartValue;
    return true;
}

ViewerSettings readViewerSettings()
{
    const auto path = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value == nullptr ? std::string() : std::string(value);
    };
    return {drawThreadCount(std::getenv(drawThreadsVariable)), waitForEventsAsked(std::getenv(waitForEventsVariable)),
            path(selectionFileVariable), path(pictureFileVariable)};
}

void readConfig(Application& app, std::string& dataPath)
{
    // Read as bytes, as on Linux: Windows' text mode would end the file at a Ctrl-Z.
    std::ifstream config(configFileName, std::ios::binary);
    if (!config.is_open()) return;
    // Lines 1 and 2 with their line feeds; what follows them is never read.
    std::string bytes;
    std::string line;
    for (int lines = 0; lines < 2 && std::getline(config, line); ++lines) {
        bytes += line;
        if (!config.eof()) bytes += '\n';
    }
    // A byte-order mark before the size would be read as digits of the width.
    parseConfig(app, textFilesMayStartWithByteOrderMark ? withoutByteOrderMark(bytes) : bytes, dataPath);
}

void parseConfig(Application& app, std::string_view bytes, std::string& dataPath)
{
    ViewerConfig config = parseConfigText(bytes);
    dataPath = std::move(config.dataPath);
    if (config.sized) {
        app.windowWidth = config.width;
        app.windowHeight = config.height;
    }
}

bool initLibraries(Application& app)
{
    if (SDL_Init(initFlags) == -1) {
        app.logger.writeLine(sdlInitFailed + std::string(SDL_GetError()));
        return false;
    }
    app.logger.writeLine(sdlInitDone);
    if (TTF_Init() == -1) {
        app.logger.writeLine(ttfInitFailed + std::string(SDL_GetError()));
        return false;
    }
    app.logger.writeLine(ttfInitDone);
    return true;
}

bool setVideoMode(Application& app, std::uint32_t width, std::uint32_t height, std::int32_t depth)
{
    // SDL 1.2 sizes are 16-bit: the window opens at the low 16 bits of each value.
    app.screenRect = {0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
    app.bitsPerPixel = depth;
    // A size no blit can address is refused before SDL allocates it, as SDL refuses one it cannot open;
    // so is a surface SDL makes larger than asked (sdl12-compat turns a size of 0 into the desktop's).
    bool drawable = blitsCanAddress(app.screenRect.w, app.screenRect.h);
    if (drawable) app.screen = SDL_SetVideoMode(app.screenRect.w, app.screenRect.h, depth, videoFlags);
    if (drawable && app.screen == nullptr) {
        app.screen = SDL_SetVideoMode(app.screenRect.w, app.screenRect.h, depth, softwareVideoFlags);
    }
    if (app.screen != nullptr && !blitsCanAddress(app.screen->w, app.screen->h)) {
        drawable = false;
        app.screen = nullptr;
    }
    if (app.screen == nullptr) {
        app.logger.writeLine(videoModeFailed + std::to_string(width) + "x" + std::to_string(height) + ": " +
                             (drawable ? SDL_GetError() : tooLargeToDraw));
        SDL_Quit();
        return false;
    }
    app.logger.writeLine(videoModeDone + std::to_string(width) + " x " + std::to_string(height) + videoModeDepth +
                         std::to_string(depth) + " bitov");
    return true;
}

bool blitsCanAddress(int width, int height)
{
    // A surface without rows or columns gives a blit nothing to reach.
    if (width == 0 || height == 0) return true;
    const std::int64_t pitch = std::int64_t{width} * widestPixelBytes;
    return pitch <= largestPitch && pitch * height <= largestPixelOffset;
}

void setCaption(const std::string& text)
{
    const std::unique_ptr<char[]> caption = toCString(text);
    SDL_WM_SetCaption(caption.get(), nullptr);
}

TTF_Font* openFont(Application& app, int pointSize, const std::string& family)
{
    const std::string fileName = fontFileName(family);
    const std::unique_ptr<char[]> path = toCString(fileName);
    TTF_Font* font = TTF_OpenFont(path.get(), pointSize);
    if (font == nullptr) {
        app.logger.writeLine(fontFailed + fileName + ": " + SDL_GetError());
    } else {
        app.logger.writeLine(fontDone + fileName + fontDoneEnd);
    }
    return font;
}

TTF_Font* openOutlinedTwin(const TTF_Font* font, int pointSize, const std::string& family, int outlineWidth)
{
    if (font == nullptr) return nullptr;
    const std::unique_ptr<char[]> path = toCString(fontFileName(family));
    TTF_Font* twin = TTF_OpenFont(path.get(), pointSize);
    if (twin != nullptr) TTF_SetFontOutline(twin, outlineWidth);
    return twin;
}
