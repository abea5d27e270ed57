// environment - what the launcher gives its viewer: a window system, the viewer's variables

#include "launcher.h"

namespace {

bool isSet(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

// The value of name in an environment of NAME=value strings; null when absent.
const char* lookUp(const std::vector<std::string>& environment, const std::string& name)
{
    for (const std::string& entry : environment) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
            return entry.c_str() + name.size() + 1;
        }
    }
    return nullptr;
}

// Sets name to value unless the environment already holds it; with replaceEmpty an empty value is
// taken as none.
void setUnlessGiven(std::vector<std::string>& environment, const std::string& name, const std::string& value,
                    bool replaceEmpty)
{
    const char* given = lookUp(environment, name);
    if (given != nullptr && (given[0] != '\0' || !replaceEmpty)) return;
    for (std::string& entry : environment) {
        if (entry.compare(0, name.size() + 1, name + "=") == 0) {
            entry = name + "=" + value;
            return;
        }
    }
    environment.push_back(name + "=" + value);
}

}  // namespace

std::string displayRefusal(const char* display, const char* waylandDisplay, const char* videoDriver)
{
    if (isSet(display) || isSet(waylandDisplay) || isSet(videoDriver)) return "";
    return "no display to open the window on: DISPLAY and WAYLAND_DISPLAY are not set";
}

std::vector<std::string> viewerEnvironment(const std::vector<std::string>& environment, unsigned processors)
{
    std::vector<std::string> given = environment;
    // Named, so that SDL never falls back to a driver that draws in the terminal when the window
    // system cannot be opened; that ends in the viewer's own failure. An empty SDL_VIDEODRIVER names none.
    if (isSet(lookUp(given, "DISPLAY"))) {
        setUnlessGiven(given, "SDL_VIDEODRIVER", "x11", true);
    } else if (isSet(lookUp(given, "WAYLAND_DISPLAY"))) {
        setUnlessGiven(given, "SDL_VIDEODRIVER", "wayland", true);
    }
    // The user's own value, even an empty one, is the user's choice.
    setUnlessGiven(given, drawThreadsVariable, std::to_string(processors), false);
    setUnlessGiven(given, waitForEventsVariable, waitForEventsOn, false);
    return given;
}
