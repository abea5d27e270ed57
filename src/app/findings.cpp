// findings - the selection and the picture of the final state, written after a normal end when asked for
// Each file is written whole under a new name beside its path and renamed into place, or not at all.

#include "app/findings.h"

#include <SDL.h>

#include <cstdio>

#include "app/application.h"
#include "render/plot.h"
#include "ui/interaction.h"

namespace {

// One line on stderr naming the variable whose file was not written; the path itself may hold any byte.
void reportFailure(const char* variable, const std::string& reason)
{
    std::fprintf(stderr, "vindrasolek: the file %s names was not written: %s\n", variable, reason.c_str());
}

}  // namespace

void drawFinalFrame(const Application& app)
{
    // The frame the loop would draw next, left unflipped: the window keeps showing the last one.
    SDL_FillRect(app.screen, nullptr, 0);
    drawPlot(app);
    drawControlBar(app);
}

void writeFindings(const Application& app)
{
    const std::string& selectionPath = app.settings.selectionFile;
    std::string failure;
    if (!selectionPath.empty() && !writeWholeFile(selectionPath, selectionCsv(app), failure)) {
        reportFailure(selectionFileVariable, failure);
    }
    const std::string& picturePath = app.settings.pictureFile;
    if (picturePath.empty()) return;
    drawFinalFrame(app);
    const std::string png = encodePng(surfaceRgb(app.screen), failure);
    if (png.empty() || !writeWholeFile(picturePath, png, failure)) reportFailure(pictureFileVariable, failure);
}
