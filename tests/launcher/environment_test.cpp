// environment_test - what the launcher asks of the display and gives its viewer's environment

#include <gtest/gtest.h>

#include "launcher.h"

// Feeds tables of cases to displayRefusal and viewerEnvironment, which get their surroundings as
// arguments, so the cases need no real display and no variables set on the machine. The first test
// asks whether a refusal comes back; the second compares the whole resulting list, order included.
// In both, a variable may be missing or present but empty, and the cases show where that makes a
// difference.
TEST(LauncherDisplay, RefusesOnlyWhenNothingNamesAWindowSystem)
{
    struct Case {
        const char* display;
        const char* wayland;
        const char* videoDriver;
        bool refused;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, true},
        {"", "", "", true},
        {":0", nullptr, nullptr, false},
        {nullptr, "wayland-0", nullptr, false},
        {nullptr, nullptr, "dummy", false},
        {"", "", "x11", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "(unset)") + " " + (c.wayland ? c.wayland : "(unset)") + " " +
                     (c.videoDriver ? c.videoDriver : "(unset)"));
        // An empty text means no refusal. The wording is left open; just whether there is one is
        // compared.
        EXPECT_EQ(displayRefusal(c.display, c.wayland, c.videoDriver).empty(), !c.refused);
    }
}

TEST(LauncherViewerEnvironment, NamesTheDriverAndTurnsOnThreadsAndWaitingUnlessTheUserSetThem)
{
    struct Case {
        const char* label;
        std::vector<std::string> given;
        unsigned processors;
        std::vector<std::string> expected;
    };
    // Kept entries come first in their given order, then the added driver, threads and waiting. An
    // empty SDL_VIDEODRIVER is dropped and chosen anew, while an empty VINDRASOLEK_DRAW_THREADS
    // stays. DISPLAY wins over WAYLAND_DISPLAY when both are set, and with neither, as in the last
    // case, no driver is added.
    const Case cases[] = {
        {"an X display", {"HOME=/h", "DISPLAY=:0"}, 8,
         {"HOME=/h", "DISPLAY=:0", "SDL_VIDEODRIVER=x11", "VINDRASOLEK_DRAW_THREADS=8", "VINDRASOLEK_WAIT_FOR_EVENTS=1"}},
        {"an empty driver names none", {"DISPLAY=:0", "SDL_VIDEODRIVER="}, 1,
         {"DISPLAY=:0", "SDL_VIDEODRIVER=x11", "VINDRASOLEK_DRAW_THREADS=1", "VINDRASOLEK_WAIT_FOR_EVENTS=1"}},
        {"Wayland alone", {"WAYLAND_DISPLAY=wayland-0"}, 4,
         {"WAYLAND_DISPLAY=wayland-0", "SDL_VIDEODRIVER=wayland", "VINDRASOLEK_DRAW_THREADS=4",
          "VINDRASOLEK_WAIT_FOR_EVENTS=1"}},
        {"X and Wayland", {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"}, 2,
         {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1", "SDL_VIDEODRIVER=x11", "VINDRASOLEK_DRAW_THREADS=2",
          "VINDRASOLEK_WAIT_FOR_EVENTS=1"}},
        {"the user's own choices stay, empty ones too",
         {"DISPLAY=:0", "SDL_VIDEODRIVER=dummy", "VINDRASOLEK_DRAW_THREADS=", "VINDRASOLEK_WAIT_FOR_EVENTS=0"}, 16,
         {"DISPLAY=:0", "SDL_VIDEODRIVER=dummy", "VINDRASOLEK_DRAW_THREADS=", "VINDRASOLEK_WAIT_FOR_EVENTS=0"}},
        {"a name that only begins alike", {"DISPLAYX=:0", "VINDRASOLEK_DRAW_THREADSX=3"}, 3,
         {"DISPLAYX=:0", "VINDRASOLEK_DRAW_THREADSX=3", "VINDRASOLEK_DRAW_THREADS=3", "VINDRASOLEK_WAIT_FOR_EVENTS=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(viewerEnvironment(c.given, c.processors), c.expected);
    }
}
