// layout_numbers - writes the viewer's layout constants and colours as JSON, for the end-to-end tests
// The tests in Python read the same numbers the viewer is built with, so no number is typed twice.

#include <cstdio>
#include <cstdint>
#include <iterator>

#include "app/application.h"
#include "render/plot.h"
#include "ui/interaction.h"

namespace {

struct Number {
    const char* name;
    std::int64_t value;
};

struct Colour {
    const char* name;
    SDL_Color colour;
};

const Number numbers[] = {
    {"firstAxisX", firstAxisX},
    {"axisTop", axisTop},
    {"axisBottomMargin", axisBottomMargin},
    {"nameBelowAxis", nameBelowAxis},
    {"topLabelY", topLabelY},
    {"tickHalfWidth", tickHalfWidth},
    {"bandHalfWidth", bandHalfWidth},
    {"readoutGapRight", readoutGapRight},
    {"readoutGapLeft", readoutGapLeft},
    {"readoutBelowMouse", readoutBelowMouse},
    {"controlBarFirstX", controlBarFirstX},
    {"controlBarGap", controlBarGap},
    {"controlBarAboveBottom", controlBarAboveBottom},
};

// The screen is cleared to pixel value 0 before every frame: black.
constexpr SDL_Color cleared = {0, 0, 0, 0};

const Colour colours[] = {
    {"black", cleared},
    {"darkGreen", palette::darkGreen},
    {"paleGreen", palette::paleGreen},
    {"offWhite", palette::offWhite},
    {"midGray", palette::midGray},
    {"dimGray", palette::dimGray},
    {"paleRed", palette::paleRed},
    {"lightGray", palette::lightGray},
    {"nearBlack", palette::nearBlack},
    {"brightGreen", palette::brightGreen},
    {"skyBlue", palette::skyBlue},
};

}  // namespace

// Writes the JSON to the file named by the only argument.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "{\n  \"numbers\": {\n");
    for (const Number& number : numbers) {
        const bool last = &number == &numbers[std::size(numbers) - 1];
        std::fprintf(out, "    \"%s\": %lld%s\n", number.name, static_cast<long long>(number.value), last ? "" : ",");
    }
    std::fprintf(out, "  },\n  \"colours\": {\n");
    for (const Colour& colour : colours) {
        const bool last = &colour == &colours[std::size(colours) - 1];
        const SDL_Color c = colour.colour;
        std::fprintf(out, "    \"%s\": [%d, %d, %d]%s\n", colour.name, c.r, c.g, c.b, last ? "" : ",");
    }
    std::fprintf(out, "  }\n}\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
