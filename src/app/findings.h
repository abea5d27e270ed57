// findings - the selection and the picture of the final state, written after a normal end when asked for
#pragma once

// Files are written whole through writeWholeFile.
#include "app/platform/platform.h"

struct Application;

// Draws the frame of the current state once more on the screen, without the flip.
void drawFinalFrame(const Application& app);

// Writes the files the settings ask for; a file that cannot be written gets one line on stderr.
void writeFindings(const Application& app);
