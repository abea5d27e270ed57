// frame_states - a table of plot states (ranges, flips, hover, drags, hidden axes) for whole-frame comparisons
// Shared by the tests that draw the same frames two ways and compare every byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/application.h"
#include "render/plot.h"

// 300 records on numeric columns of several spans, a categorical one, and a short last column.
inline std::string frameStatesTable()
{
    const char* const moods[] = {"calm", "keen", "wary", "bold", "shy"};
    std::mt19937 random(99);
    const auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    std::string csv = "width,height,mood,weight,year,tail\n";
    for (int r = 0; r < 300; ++r) {
        csv += std::to_string(pick(500)) + "," + std::to_string(pick(20)) + "." + std::to_string(pick(10)) + "," +
               moods[pick(5)] + "," + std::to_string(pick(100000)) + "," + std::to_string(1990 + pick(30));
        if (r < 280) csv += "," + std::to_string(pick(40));
        csv += "\n";
    }
    return csv;
}

// One state of the plot over frameStatesTable, set on an Application whose input state was reset.
struct FrameStateCase {
    const char* name;
    std::function<void(Application&)> set;
};

namespace frame_states_detail {

inline double percentValue(const Application& app, const std::string& name, double percent)
{
    return valueAtPercent(app.columnRanges.at(name), percent);
}

inline std::int32_t slotOf(const Application& app, const std::string& name)
{
    for (std::size_t i = 0; i < app.axes.size(); ++i) {
        if (app.axes[i].name == name) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// The mouse just right of the column's axis, at the row a 400-pixel window would have it at, moved to
// the same place along a shorter plot band and kept strictly inside the band.
inline void mouseOn(Application& app, const std::string& name, int rowAt400)
{
    const std::int64_t bottom = axisBottom(app);
    const std::int64_t row = axisTop + (rowAt400 - axisTop) * (bottom - axisTop) / (400 - axisBottomMargin - axisTop);
    app.mouseX = static_cast<std::uint32_t>(axisX(app, name) + 2);
    app.mouseY = static_cast<std::uint32_t>(std::clamp<std::int64_t>(row, axisTop + 1, std::max(bottom - 1, axisTop + 1)));
}

}  // namespace frame_states_detail

// Clears the keys, the button and the drag, as every state starts from them.
inline void resetInput(Application& app)
{
    app.ctrlDown = app.altDown = app.leftButtonDown = false;
    app.activeAxis = -1;
}

// The states, each applied on top of the ones before it.
inline std::vector<FrameStateCase> frameStates()
{
    using namespace frame_states_detail;
    return {
        {"no ranges", [](Application&) {}},
        {"ranges of both kinds",
         [](Application& app) {
             app.allOfRanges["width"] = {{percentValue(app, "width", 10), percentValue(app, "width", 70)}};
             app.anyOfRanges["mood"] = {{0, 1}};
             app.anyOfRanges["year"] = {{percentValue(app, "year", 50), percentValue(app, "year", 100)}};
         }},
        {"flipped axes, hover on one",
         [](Application& app) {
             app.flipped["height"] = app.flipped["mood"] = true;
             mouseOn(app, "height", 140);
         }},
        {"hover on the categorical axis", [](Application& app) { mouseOn(app, "mood", 200); }},
        {"hover at the top end", [](Application& app) { mouseOn(app, "weight", 21); }},
        {"Ctrl drag on weight",
         [](Application& app) {
             app.ctrlDown = app.leftButtonDown = true;
             app.activeAxis = slotOf(app, "weight");
             app.allOfAnchor = percentValue(app, "weight", 15);
             app.allOfCurrent = percentValue(app, "weight", 60);
             mouseOn(app, "year", 90);
         }},
        {"swap drag from width",
         [](Application& app) {
             app.leftButtonDown = true;
             app.activeAxis = slotOf(app, "width");
             mouseOn(app, "tail", 250);
         }},
        {"hidden axes",
         [](Application& app) {
             app.axes[static_cast<std::size_t>(slotOf(app, "height"))].visible = false;
             app.axes[static_cast<std::size_t>(slotOf(app, "tail"))].visible = false;
             mouseOn(app, "year", 160);
         }},
    };
}
