// x_display - how wide the X display is that the viewer's window opens on: the work area a window manager
// publishes, else the monitor's from XRandR, else the X screen's

#include "window_fit.h"

#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

// The CARDINAL values of a root window property of 32-bit items; empty when it is not there.
std::vector<unsigned long> cardinals(Display* display, Window root, const char* name, long most)
{
    std::vector<unsigned long> values;
    const Atom property = XInternAtom(display, name, True);
    if (property == None) return values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, property, 0, most, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_CARDINAL && format == 32 && data != nullptr) {
        // Xlib hands 32-bit items as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr) XFree(data);
    return values;
}

// The width of the current desktop's work area (x, y, width, height per desktop); 0 without one.
unsigned long workAreaWidth(Display* display, Window root)
{
    const std::vector<unsigned long> current = cardinals(display, root, "_NET_CURRENT_DESKTOP", 1);
    const unsigned long desktop = current.empty() ? 0 : current.front();
    const std::vector<unsigned long> areas = cardinals(display, root, "_NET_WORKAREA", 4 * 64);
    const std::size_t at = 4 * static_cast<std::size_t>(desktop) + 2;
    if (at < areas.size()) return areas[at];
    return areas.size() >= 4 ? areas[2] : 0;
}

// The width of the primary monitor, or of the first when none is primary; 0 without XRandR.
unsigned long monitorWidth(Display* display, Window root)
{
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return 0;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    if (monitors == nullptr) return 0;
    unsigned long width = 0;
    for (int m = 0; m < count; ++m) {
        if (monitors[m].primary || m == 0) width = static_cast<unsigned long>(monitors[m].width);
        if (monitors[m].primary) break;
    }
    XRRFreeMonitors(monitors);
    return width;
}

}  // namespace

std::uint32_t xDisplayWidth(const char* name)
{
    Display* display = XOpenDisplay(name);
    if (display == nullptr) return 0;
    const Window root = DefaultRootWindow(display);
    unsigned long width = workAreaWidth(display, root);
    if (width == 0) width = monitorWidth(display, root);
    if (width == 0) width = static_cast<unsigned long>(DisplayWidth(display, DefaultScreen(display)));
    XCloseDisplay(display);
    return static_cast<std::uint32_t>(std::min<unsigned long>(width, 0xFFFFFFFFul));
}

std::uint32_t viewerDisplayWidth(const std::vector<std::string>& viewerEnvironment)
{
    std::string driver;
    std::string display;
    for (const std::string& entry : viewerEnvironment) {
        if (entry.rfind("SDL_VIDEODRIVER=", 0) == 0) driver = entry.substr(entry.find('=') + 1);
        if (entry.rfind("DISPLAY=", 0) == 0) display = entry.substr(entry.find('=') + 1);
    }
    // Another video driver, or Wayland alone, leaves no X display to ask.
    if (driver != "x11" || display.empty()) return 0;
    return xDisplayWidth(display.c_str());
}
