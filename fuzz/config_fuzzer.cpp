// config_fuzzer - arbitrary bytes as config.txt, in memory: split, toInt and toCString, the window size and
// data path parsed from them, and the axis layout that size gives.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "expected_table.h"
#include "fuzz_support.h"
#include "render/plot.h"

namespace {

// toInt worked out from the left (Horner's rule) modulo 2^32: the same sum of (byte - 48) * 10^k.
std::int32_t expectedInt(std::string_view text)
{
    std::uint64_t result = 0;
    for (char c : text) {
        if (c == '\0') break;
        const std::int64_t digit = static_cast<signed char>(c) - 48;
        result = (result * 10 + static_cast<std::uint64_t>(digit)) & 0xFFFFFFFFu;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
}

// split's fields against the runs between the delimiters, found with find.
void checkSplit(std::string_view text, char delimiter)
{
    const std::vector<std::string> fields = split(std::string(text), delimiter);
    const std::string_view rest(text);
    std::size_t found = 0;
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find(delimiter, start), rest.size());
        if (end > start) {
            require(found < fields.size() && fields[found] == rest.substr(start, end - start), "split: a field",
                    std::to_string(found));
            ++found;
        }
        start = end + 1;
    }
    require(found == fields.size(), "split: the number of fields");
}

void checkCString(const std::string& text)
{
    const std::unique_ptr<char[]> copy = toCString(text);
    const std::size_t length = text.size() < 80 ? text.size() : 80;
    require(std::memcmp(copy.get(), text.data(), length) == 0 && copy[length] == '\0', "toCString");
}

// The layout of the three shown axes in a window of the size read: finite and inside the window where it fits.
void checkLayout(Application& app)
{
    const std::int64_t spacing = axisSpacing(app);
    require(spacing >= 0, "axis spacing is not negative");
    const std::int64_t width = app.windowWidth;
    const std::vector<ShownAxisPlace> shown = shownAxes(app);
    require(shown.size() == 3, "three shown axes");
    if (width > 64) require(shown[2].x <= width - 32, "the last axis stands inside the window");
    for (std::int64_t x : {std::int64_t{0}, width / 2, width, std::int64_t{70000}}) {
        const std::optional<ShownAxisPlace> pick = nearestAxis(app, x);
        require(pick && pick->index < 3 && pick->ordinal == static_cast<int>(pick->index), "nearest axis to an x");
    }
    const std::int64_t height = app.windowHeight;
    for (std::int64_t y : {axisTop + 1, height / 2, axisBottom(app) - 1}) {
        if (!inPlotBand(app, y)) continue;
        app.mouseY = static_cast<std::uint32_t>(y);
        for (const char* name : {"a", "b"}) {
            const double percent = mousePercent(app, name);
            require(percent > 0.0 && percent < 100.0, "mouse percent inside the plot band");
            const int whole = wholeMousePercent(app, name);
            require(whole >= 0 && whole <= 99, "whole mouse percent inside the plot band");
            require(std::isfinite(percentToY(app, name, percent)), "row of a mouse percent");
        }
    }
}

// The window size a freshly constructed Application has, before line 1 may replace it.
std::uint32_t defaultWidth = 0;
std::uint32_t defaultHeight = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Application& app = fuzzApplication();
    defaultWidth = app.windowWidth;
    defaultHeight = app.windowHeight;
    // Three axes, the middle one flipped, for every input: set once, so no input allocates them.
    app.axes = {{"a", true}, {"b", true}, {"c", true}};
    app.flipped = {{"a", false}, {"b", true}, {"c", false}};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = expectedLines(bytes, 2);
    checkSplit(bytes, ' ');
    checkSplit(bytes, size > 0 ? bytes[0] : ',');
    checkSplit(lines[0], ' ');
    require(toInt(bytes) == expectedInt(bytes), "toInt of the whole input");
    checkCString(bytes);

    Application& app = fuzzApplication();
    app.windowWidth = defaultWidth;
    app.windowHeight = defaultHeight;
    std::string dataPath = "left from before";
    parseConfig(app, bytes, dataPath);

    const std::vector<std::string_view> sizeFields = expectedFields(lines[0], ' ');
    std::uint32_t width = defaultWidth;
    std::uint32_t height = defaultHeight;
    if (sizeFields.size() == 2) {
        for (std::string_view field : sizeFields) {
            require(toInt(std::string(field)) == expectedInt(field), "toInt of a size");
        }
        width = static_cast<std::uint32_t>(expectedInt(sizeFields[0]));
        height = static_cast<std::uint32_t>(expectedInt(sizeFields[1]));
    }
    require(app.windowWidth == width && app.windowHeight == height, "window size from line 1");
    require(dataPath == (lines.size() > 1 ? lines[1] : std::string_view()), "data path from line 2");
    checkLayout(app);
    return 0;
}
