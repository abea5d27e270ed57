// application - the Application's construction and shutdown, the log file, the palette's colours for SDL

#include "app/application.h"

#include <SDL.h>
#include "engine/text_library.h"

#include "engine/aaline.h"
#include "engine/draw_threads.h"

PaletteColour::operator SDL_Color() const
{
    return {r, g, b, 0};
}

// The log is written as bytes: Windows' text mode would turn each line feed into CR LF.
Logger::Logger(const std::string& fileName) : file(fileName, std::ios::out | std::ios::trunc | std::ios::binary)
{
    writeLine("=================");
    writeLine("   Vindrasolek");
    writeLine("=================");
}

void Logger::writeLine(const std::string& text)
{
    file << text << '\n';
    file.flush();
}

Application::Application()
    : logger(logFileName),
      screen(nullptr),
      screenRect{0, 0, 0, 0},
      uiFont(nullptr),
      darkGreen{},
      paleGreen{},
      offWhite{},
      midGray{},
      dimGray{},
      paleRed{},
      labelFont(nullptr),
      readoutFont(nullptr),
      lightGray{},
      nearBlack{},
      brightGreen{},
      skyBlue{},
      windowWidth(1000),
      windowHeight(400),
      bitsPerPixel(32),
      mouseX(0),
      mouseY(0),
      leftButtonDown(false),
      rightButtonDown(false),
      ctrlDown(false),
      altDown(false),
      activeAxis(-1),
      allOfAnchor(0.0),
      allOfCurrent(0.0),
      anyOfAnchor(0.0),
      anyOfCurrent(0.0),
      uiRimFont(nullptr),
      labelRimFont(nullptr),
      readoutRimFont(nullptr),
      lineDrawing{nullptr, LineDrawer::Own},
      settings{1, false, {}, {}}
{
}

Application::~Application()
{
    for (TTF_Font* font : {uiFont, labelFont, readoutFont, uiRimFont, labelRimFont, readoutRimFont}) {
        if (font != nullptr) TTF_CloseFont(font);
    }
    // Both calls are harmless when start-up never reached the libraries or already quit SDL.
    TTF_Quit();
    logger.writeLine(ttfQuitLine);
    SDL_Quit();
    logger.writeLine(sdlQuitLine);
}

bool pressUsesAnyOfPair(const Application& app)
{
    return app.altDown;
}
