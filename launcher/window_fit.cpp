// window_fit - the window's width from the table's header: the control bar laid out by the viewer's own row,
// the axes' spacing by the viewer's own rule, both measured only as far as the display reaches

#include "window_fit.h"

#include <algorithm>
#include <map>
#include <set>

#include "data/format.h"
#include "platform/platform.h"
#include "render/plot.h"
#include "ui/control_bar_layout.h"

namespace {

// Bytes asked of the file at a time while its header is read.
constexpr std::size_t pieceBytes = std::size_t(1) << 16;

// A name cut to the bytes measured, back to the start of a character so no sequence is cut short.
std::string measuredPart(std::string name)
{
    if (name.size() <= measuredNameBytes) return name;
    std::size_t cut = measuredNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    return name;
}

// FNV-1a of a whole name, which tells distinct names apart without keeping them.
std::uint64_t nameHash(std::uint64_t hash, std::string_view bytes)
{
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

constexpr std::uint64_t nameHashStart = 14695981039346656037ull;

// Gathers the header's names as the field cutter hands them, until the first line ends.
struct HeaderReader {
    explicit HeaderReader(std::uint32_t displayWidth)
        : firstPlacesKept(displayWidth),
          // Every item the bar places takes a pixel of image and the gap: no more start within the display.
          smallestKept(displayWidth / static_cast<std::uint32_t>(controlBarGap + 1) + 2)
    {
    }

    void fieldPart(std::string_view bytes)
    {
        if (done) return;
        if (name.size() < measuredNameBytes + 4) name.append(bytes.substr(0, measuredNameBytes + 4 - name.size()));
        hash = nameHash(hash, bytes);
    }

    void field(std::string_view bytes)
    {
        if (done) return;
        fieldPart(bytes);
        ++names.places;
        hashes.push_back(hash);
        std::string part = measuredPart(std::move(name));
        if (names.firstPlaces.size() < firstPlacesKept) names.firstPlaces.push_back(part);
        smallest.insert(std::move(part));
        if (smallest.size() > smallestKept) {
            smallest.erase(std::prev(smallest.end()));
            names.moreNames = true;
        }
        name.clear();
        hash = nameHashStart;
    }

    void emptyField() {}

    void lineEnd(std::size_t) { done = true; }

    HeaderNames finish()
    {
        names.smallestNames.assign(smallest.begin(), smallest.end());
        std::sort(hashes.begin(), hashes.end());
        names.distinctNames = static_cast<std::size_t>(std::unique(hashes.begin(), hashes.end()) - hashes.begin());
        return std::move(names);
    }

    const std::size_t firstPlacesKept;
    const std::size_t smallestKept;
    HeaderNames names;
    std::string name;
    std::uint64_t hash = nameHashStart;
    std::set<std::string> smallest;
    // Every place's hash, eight bytes a place, so the distinct names are counted whatever their lengths.
    std::vector<std::uint64_t> hashes;
    bool done = false;
};

std::string quotedLabel(const std::string& label)
{
    return "\"" + label + "\"";
}

}  // namespace

HeaderNames headerNames(std::string_view bytes, std::uint32_t displayWidth)
{
    HeaderReader reader(displayWidth);
    FieldCutter<HeaderReader> cutter(reader);
    cutter.feed(bytes);
    cutter.finish();
    return reader.finish();
}

bool headerNamesOfFile(const std::string& path, std::uint32_t displayWidth, HeaderNames& names)
{
    // A pipe's bytes read here would be lost to the viewer: only a regular file is read, up to its header's end.
    HeaderReader reader(displayWidth);
    FieldCutter<HeaderReader> cutter(reader);
    std::string error;
    const auto feed = [&](std::string_view piece) {
        cutter.feed(piece);
        return !reader.done;
    };
    if (!readRegularFile(path, pieceBytes, feed, error)) return false;
    cutter.finish();
    names = reader.finish();
    return true;
}

WindowFit fitWindow(const HeaderNames& names, std::uint32_t displayWidth, const TextWidth& width)
{
    WindowFit fit;
    if (displayWidth == 0) return fit;
    const std::int64_t display = displayWidth;
    // A name the bar and the axes both show is measured once.
    std::map<std::string, std::int64_t> widths;
    const auto widthOf = [&widths, &width](const std::string& text) {
        const auto found = widths.find(text);
        if (found != widths.end()) return found->second;
        return widths.emplace(text, width(text)).first->second;
    };

    // The bar, as far as it stays within the display: the right edge of every item reached, -1 for one
    // without an image.
    ControlBarRow row;
    // Places the text unless the row has passed the display; false when it was not reached.
    const auto reach = [&row, &widthOf, display](const std::string& text, std::vector<std::int64_t>& edges) {
        if (row.next() > display) return false;
        const std::int64_t w = widthOf(text);
        if (w >= 0) row.place(w);
        edges.push_back(w >= 0 ? row.rightEdge() : -1);
        return true;
    };
    std::vector<std::int64_t> nameEdges;
    for (const std::string& name : names.smallestNames) {
        if (!reach(name, nameEdges)) break;
    }
    std::vector<std::int64_t> buttonEdges;
    for (const char* label : controlBarButtonLabels) {
        if (!reach(label, buttonEdges)) break;
    }
    const bool barReached = !names.moreNames && nameEdges.size() == names.smallestNames.size() &&
                            buttonEdges.size() == std::size(controlBarButtonLabels);
    const std::int64_t barNeeds = barReached ? row.rightEdge() + controlBarFirstX : display + 1;

    // Each axis's name within the spacing, (width - 2 firstAxisX) / (axes - 1), as far as the display allows.
    std::int64_t axesNeed = 0;
    if (names.places > 1) {
        const std::int64_t gaps = static_cast<std::int64_t>(names.places - 1);
        std::int64_t widest = 0;
        for (const std::string& name : names.firstPlaces) {
            axesNeed = 2 * firstAxisX + gaps * widest;
            if (axesNeed > display) break;
            widest = std::max(widest, widthOf(name));
            axesNeed = 2 * firstAxisX + gaps * widest;
        }
    }

    const std::int64_t wanted = std::min(display, std::max(barNeeds, axesNeed));
    fit.width = static_cast<std::uint32_t>(std::max<std::int64_t>(defaultWindowWidth, wanted));
    if (barNeeds <= fit.width) return fit;
    // What stands beyond the window's right edge, or was never reached.
    const std::int64_t edge = fit.width;
    for (const std::int64_t right : nameEdges) fit.namesOff += right > edge ? 1 : 0;
    fit.namesOff += names.distinctNames - nameEdges.size();
    for (std::size_t b = 0; b < std::size(controlBarButtonLabels); ++b) {
        if (b >= buttonEdges.size() || buttonEdges[b] > edge) fit.buttonsOff.push_back(controlBarButtonLabels[b]);
    }
    return fit;
}

std::string barOffEdgeLine(const WindowFit& fit)
{
    if (fit.namesOff == 0 && fit.buttonsOff.empty()) return "";
    std::string subject;
    if (fit.namesOff > 0) {
        subject = std::to_string(fit.namesOff) + (fit.namesOff == 1 ? " column name" : " column names");
    }
    if (!fit.buttonsOff.empty()) {
        if (!subject.empty()) subject += " and ";
        subject += fit.buttonsOff.size() == 1 ? "the button " : "the buttons ";
        for (std::size_t i = 0; i < fit.buttonsOff.size(); ++i) {
            if (i > 0) subject += i + 1 == fit.buttonsOff.size() ? " and " : ", ";
            subject += quotedLabel(fit.buttonsOff[i]);
        }
    }
    const bool one = fit.namesOff + fit.buttonsOff.size() == 1;
    return "the control bar does not fit the display's " + std::to_string(fit.width) + " pixels: " + subject +
           (one ? " falls" : " fall") + " off the window's right edge";
}

std::uint32_t fittedWindowWidth(const std::string& path, const std::string& fontFile, std::uint32_t displayWidth,
                                std::string& line)
{
    line.clear();
    // Without a display to ask or a font to draw with, nothing speaks for another width.
    if (displayWidth == 0 || fontFile.empty()) return defaultWindowWidth;
    const ViewerTextWidth width(fontFile);
    HeaderNames names;
    if (!width.opened() || !headerNamesOfFile(path, displayWidth, names)) return defaultWindowWidth;
    const WindowFit fit = fitWindow(names, displayWidth, std::cref(width));
    line = barOffEdgeLine(fit);
    return fit.width;
}
