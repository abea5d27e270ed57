// frame_equality_test - drawPlot gives, pixel for pixel, the frame of a plain drawing that asks every
// question by column name, record by record, as the plot's rules put it
// The plain drawing shares nothing with drawPlot's per-frame plan, so a stale or wrongly resolved axis,
// range list or filter answer shows up as a differing pixel somewhere on the whole surface.

#include <SDL_gfxPrimitives.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pixels.h"

namespace {

// Alpha of the axis lines, range marks and drag bars; the record lines pass 50 or 70 instead.
constexpr Uint8 opaque = 255;

// Draws one line straight onto app.screen. aalineRGBA blends with the pixels already there, so the
// order in which callers draw overlapping lines is part of the expected frame.
void plainLine(const Application& app, double x1, double y1, double x2, double y2, SDL_Color c, Uint8 alpha)
{
    aalineRGBA(app.screen, toPixel(x1), toPixel(y1), toPixel(x2), toPixel(y2), c.r, c.g, c.b, alpha);
}

// The window row of a value on a column: its percent, then the row of that percent, truncated.
double plainRow(const Application& app, const std::string& name, double value)
{
    // trunc goes toward zero, so a row of 170.9 becomes 170 and one of -0.5 becomes 0.
    return std::trunc(percentToY(app, name, valuePercent(app, name, value)));
}

// Renders the text first and asks leftOf for the left edge afterwards, because a centred or
// edge-bound position depends on the finished image's width. A null image draws nothing, and the
// image is freed here after the blit.
void plainText(const Application& app, TTF_Font* font, const std::string& text, SDL_Color fill, SDL_Color rim,
               int width, const std::function<std::int64_t(int)>& leftOf, std::int64_t top)
{
    SDL_Surface* image = renderOutlinedText(font, text, fill, rim, width);
    if (image == nullptr) return;
    // The blit takes just the position from this rectangle, and SDL writes the clipped area back
    // into it, so it has to be a local copy that can change.
    SDL_Rect at = {toPixel(leftOf(image->w)), toPixel(top), static_cast<Uint16>(image->w),
                   static_cast<Uint16>(image->h)};
    SDL_UpperBlit(image, nullptr, app.screen, &at);
    SDL_FreeSurface(image);
}

// Centres a label on x, then keeps it inside the window, left edge first. With x = 32 and w = 80
// the left would be -8 and becomes 0; in a window of 1000 with x = 980 and w = 60 it would be 950,
// ends at 1010, and becomes 940.
std::int64_t plainLabelLeft(const Application& app, std::int64_t x, int w)
{
    std::int64_t left = x - w / 2;
    if (left < 0) return 0;
    if (left + w > static_cast<std::int64_t>(app.windowWidth)) return app.windowWidth - w;
    return left;
}

// Like plainLabelLeft, but the right edge is checked even after the left has been raised to 0. The
// two can differ only for a text wider than the window, so they must not be merged into one.
std::int64_t plainNameLeft(const Application& app, std::int64_t x, int w)
{
    std::int64_t left = std::max<std::int64_t>(x - w / 2, 0);
    if (left + w > static_cast<std::int64_t>(app.windowWidth)) left = app.windowWidth - w;
    return left;
}

// Answers the filter for record r by walking all columns. Each non-empty all-of list must hold the
// record's value in one of its ranges; of the non-empty any-of lists, one that holds is enough.
// With any-of ranges on beta and omega, a record inside beta's range passes whatever its omega is.
bool plainPasses(const Application& app, std::size_t r)
{
    // With no lists at all these starting values let the record pass. metAnyOf tells "no any-of
    // list applies" (passes) from "some apply and none holds" (fails).
    bool allOf = true;
    bool metAnyOf = false;
    bool inAnyOf = false;
    for (const auto& [name, cells] : app.columns) {
        // A column too short for this record has no say: its lists neither fail the record nor
        // count as a met any-of list.
        if (r >= cells.size()) continue;
        const double v = cells[r].value;
        // Both ends belong to the range, so a range such as {0, 0} still holds the value 0.
        const auto holds = [v](const RangeList& list) {
            return std::any_of(list.begin(), list.end(), [v](const ValueRange& g) { return g.low <= v && v <= g.high; });
        };
        const auto all = app.allOfRanges.find(name);
        if (all != app.allOfRanges.end() && !all->second.empty() && !holds(all->second)) allOf = false;
        const auto any = app.anyOfRanges.find(name);
        if (any != app.anyOfRanges.end() && !any->second.empty()) {
            metAnyOf = true;
            inAnyOf = inAnyOf || holds(any->second);
        }
    }
    return allOf && (!metAnyOf || inAnyOf);
}

// Indices in axes of the shown slots, left to right.
std::vector<std::size_t> shownSlots(const Application& app)
{
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < app.axes.size(); ++i) {
        if (app.axes[i].visible) shown.push_back(i);
    }
    return shown;
}

// The ordinal counts shown slots only, not positions in axes. If slot 1 is hidden, slot 2 has
// ordinal 1 and stands one spacing to the right of 32.
std::int64_t plainAxisX(const Application& app, std::size_t ordinal)
{
    return 32 + static_cast<std::int64_t>(ordinal) * axisSpacing(app);
}

// Record r across all shown axes, one segment per pair of neighbours where it has both cells.
void plainPolyline(const Application& app, std::size_t r, SDL_Color colour)
{
    const std::vector<std::size_t> shown = shownSlots(app);
    // Written as k + 1 < size because size() - 1 would wrap round to a huge number when no axis is
    // shown.
    for (std::size_t k = 0; k + 1 < shown.size(); ++k) {
        const std::string& left = app.axes[shown[k]].name;
        const std::string& right = app.axes[shown[k + 1]].name;
        const CellList& leftCells = app.columns.at(left);
        const CellList& rightCells = app.columns.at(right);
        // A missing cell drops this one segment; the segments between other neighbours are still
        // drawn.
        if (r >= leftCells.size() || r >= rightCells.size()) continue;
        plainLine(app, plainAxisX(app, k), plainRow(app, left, leftCells[r].value), plainAxisX(app, k + 1),
                  plainRow(app, right, rightCells[r].value), colour, 70);
    }
}

// One cell that is empty or does not begin with a digit makes the whole column categorical, and
// the text is then that of the nearest category. The cells are searched again on each call.
std::string plainValueText(const Application& app, const std::string& name, double value)
{
    const CellList& cells = app.columns.at(name);
    const bool categorical = std::any_of(cells.begin(), cells.end(), [](const Cell& cell) {
        return cell.text.empty() || cell.text[0] < '0' || cell.text[0] > '9';
    });
    if (categorical) return nearestCategoryText(app, name, value);
    std::ostringstream text;
    // The classic locale keeps a point as the decimal sign and no digit grouping, whatever the
    // global locale. The stream's default precision gives six significant digits: 12345.678 reads
    // 12345.7.
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

// Divides by 100 before multiplying; another order could change the last bits of the result. From
// 0 to 300, percent 40 gives 300 / 100 * 40 = 120.
double plainValueAt(const ColumnRange& range, int percent)
{
    return range.min + (range.max - range.min) / 100 * percent;
}

// Puts the text 22 pixels right of the pointer, or 12 left of it where it would not fit. In a
// window of 1000 with a text 100 wide, a mouse at 800 gives 822; at 880 the end would be 1002, so
// the text starts at 768.
void plainReadout(const Application& app, const std::string& text)
{
    // A signed copy, so that the left-hand position can go below zero without wrapping.
    const std::int64_t mouseX = app.mouseX;
    plainText(app, app.readoutFont, text, app.lightGray, app.nearBlack, 2,
              [&](int w) { return mouseX + w + 22 < app.windowWidth ? mouseX + 22 : mouseX - w - 12; },
              static_cast<std::int64_t>(app.mouseY) + 10);
}

// Draws one of three things: the highlighted records round a plain hover, the target line of a
// drag without Ctrl or Alt, or the readout and drag bar while Ctrl or Alt is held.
void plainPointerFeedback(const Application& app)
{
    const std::int64_t bottom = static_cast<std::int64_t>(app.windowHeight) - 80;
    const std::int64_t mouseY = app.mouseY;
    // Both ends are excluded: in a window 400 high the feedback appears for mouse rows 21 to 319.
    if (!(20 < mouseY && mouseY < bottom)) return;
    const std::vector<std::size_t> shown = shownSlots(app);
    if (shown.empty()) return;
    std::size_t nearest = 0;
    for (std::size_t k = 1; k < shown.size(); ++k) {
        const std::int64_t mouseX = app.mouseX;
        // The strict comparison leaves a mouse exactly midway between two axes with the left one.
        if (std::llabs(mouseX - plainAxisX(app, k)) < std::llabs(mouseX - plainAxisX(app, nearest))) nearest = k;
    }
    const std::int64_t x = plainAxisX(app, nearest);
    const std::string& nearestName = app.axes[shown[nearest]].name;

    if (!app.ctrlDown && !app.altDown && !app.leftButtonDown) {
        const int t = static_cast<int>(std::trunc(mousePercent(app, nearestName)));
        // The band reaches four percent to each side and is cut at the ends of the axis: t = 2
        // gives 0 to 6, t = 98 gives 94 to 100.
        const int lo = std::max(t - 4, 0);
        const int hi = std::min(t + 4, 100);
        const CellList& cells = app.columns.at(nearestName);
        for (std::size_t r = 0; r < cells.size(); ++r) {
            const double q = valuePercent(app, nearestName, cells[r].value);
            // The percent of the cell is compared untruncated, and a record that the filter
            // rejects is not highlighted even inside the band.
            if (lo <= q && q <= hi && plainPasses(app, r)) plainPolyline(app, r, app.brightGreen);
        }
        const auto range = app.columnRanges.find(nearestName);
        // A column without a ColumnRange loses only its readout; the highlighted records and the
        // bar are still drawn.
        if (range != app.columnRanges.end()) {
            const std::string low = plainValueText(app, nearestName, plainValueAt(range->second, lo));
            const std::string high = plainValueText(app, nearestName, plainValueAt(range->second, hi));
            plainReadout(app, isFlipped(app, nearestName) ? high + " - " + low : low + " - " + high);
        }
        // Drawn after the highlighted records, so the bar lies over their ends on the axis.
        plainLine(app, x, std::trunc(percentToY(app, nearestName, lo)), x,
                  std::trunc(percentToY(app, nearestName, hi)), app.brightGreen, opaque);
        return;
    }
    if (!app.ctrlDown && !app.altDown) {
        // Marks the axis nearest the mouse, while plainPlot has already lit the dragged one. With
        // activeAxis at -1 no drag is under way and nothing is drawn.
        if (app.activeAxis != -1) plainLine(app, x, 20, x, bottom, app.brightGreen, opaque);
        return;
    }
    // During a drag the column is the one the drag belongs to, even if the mouse is nearer another
    // axis. Without a drag it is the nearest, and only the readout appears.
    const bool dragging = app.leftButtonDown && app.activeAxis != -1;
    const std::string& name = dragging ? app.axes[static_cast<std::size_t>(app.activeAxis)].name : nearestName;
    const int t = static_cast<int>(std::trunc(mousePercent(app, name)));
    const auto range = app.columnRanges.find(name);
    if (range != app.columnRanges.end()) plainReadout(app, plainValueText(app, name, plainValueAt(range->second, t)));
    if (!dragging) return;
    // Alt wins when both keys are held, for the two values here and for the colour below; the
    // three choices have to agree.
    const double anchor = app.altDown ? app.anyOfAnchor : app.allOfAnchor;
    const double current = app.altDown ? app.anyOfCurrent : app.allOfCurrent;
    const SDL_Color colour = app.altDown ? app.skyBlue : app.brightGreen;
    // The column is known here by name and not by its ordinal among the shown axes, so its
    // position is looked up by name.
    const double markX = static_cast<double>(axisX(app, name));
    const double ya = plainRow(app, name, anchor);
    const double yb = plainRow(app, name, current);
    // The anchor may lie above or below the current value; the bar joins them either way, and each
    // end gets a cross stroke from markX - 2 to markX + 2.
    plainLine(app, markX, ya, markX, yb, colour, opaque);
    plainLine(app, markX - 2, ya, markX + 2, ya, colour, opaque);
    plainLine(app, markX - 2, yb, markX + 2, yb, colour, opaque);
}

// Draws each range of the column as a vertical bar with a cross stroke at both ends. No list or an
// empty one draws nothing; for a range of a single value the two strokes fall on the same row.
void plainMarks(const Application& app, const RangeMap& ranges, const std::string& name, std::int64_t x,
                SDL_Color colour)
{
    const auto list = ranges.find(name);
    if (list == ranges.end()) return;
    for (const ValueRange& range : list->second) {
        const double yl = plainRow(app, name, range.low);
        const double yh = plainRow(app, name, range.high);
        plainLine(app, x, yl, x, yh, colour, opaque);
        plainLine(app, x - 2, yl, x + 2, yl, colour, opaque);
        plainLine(app, x - 2, yh, x + 2, yh, colour, opaque);
    }
}

// The plot step by step: per shown axis its labels, its name, its segments, its line and marks; then
// the pointer feedback. Every value, row and filter answer is asked anew where it is needed.
void plainPlot(const Application& app)
{
    const std::int64_t height = app.windowHeight;
    const std::vector<std::size_t> shown = shownSlots(app);
    // Goes axis by axis, not layer by layer: the segments to the right of an axis are drawn before
    // its own line, and the next axis's labels come after them. Since the lines blend, regrouping
    // these steps would change pixels.
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const std::size_t index = shown[k];
        const std::string& name = app.axes[index].name;
        const std::int64_t x = plainAxisX(app, k);
        const auto range = app.columnRanges.find(name);
        if (range != app.columnRanges.end()) {
            const bool flipped = isFlipped(app, name);
            // A flipped axis has its maximum at the bottom, so the two end labels trade places.
            const std::string bottomText = exactValueText(app, name, flipped ? range->second.max : range->second.min);
            const std::string topText = exactValueText(app, name, flipped ? range->second.min : range->second.max);
            const auto labelLeft = [&](int w) { return plainLabelLeft(app, x, w); };
            plainText(app, app.labelFont, bottomText, app.lightGray, app.nearBlack, 1, labelLeft, height - 80);
            plainText(app, app.labelFont, topText, app.lightGray, app.nearBlack, 1, labelLeft, 4);
        }
        plainText(app, app.uiFont, name, app.paleGreen, app.dimGray, 1,
                  [&](int w) { return plainNameLeft(app, x, w); }, height - 65);
        if (k + 1 < shown.size()) {
            const std::string& right = app.axes[shown[k + 1]].name;
            const CellList& leftCells = app.columns.at(name);
            const CellList& rightCells = app.columns.at(right);
            for (std::size_t r = 0; r < leftCells.size(); ++r) {
                // The loop bound ensures the left cell and this test the right one; a record
                // without both has no segment here.
                if (!plainPasses(app, r) || r >= rightCells.size()) continue;
                plainLine(app, x, plainRow(app, name, leftCells[r].value), plainAxisX(app, k + 1),
                          plainRow(app, right, rightCells[r].value), {255, 255, 255, 0}, 50);
            }
        }
        // activeAxis is an index into axes, so it is compared with index and not with k, which
        // skips hidden slots.
        const bool active = app.activeAxis >= 0 && index == static_cast<std::size_t>(app.activeAxis);
        // While an axis is dragged without Ctrl or Alt it gets a bright line and no range marks.
        // With either key held it is drawn like the others.
        if (active && !app.ctrlDown && !app.altDown) {
            plainLine(app, x, 20, x, height - 80, app.brightGreen, opaque);
            continue;
        }
        plainLine(app, x, 20, x, height - 80, app.darkGreen, opaque);
        plainMarks(app, app.allOfRanges, name, x, app.brightGreen);
        // Drawn after the all-of marks, so sky blue lies on top where ranges of both kinds
        // overlap.
        plainMarks(app, app.anyOfRanges, name, x, app.skyBlue);
    }
    // Comes last so that highlights, readout and drag bar lie over all axes and segments.
    plainPointerFeedback(app);
}

// 400 records on five numeric columns of different spans, a categorical one and a constant one; the
// last records leave the right-hand columns short.
std::string sampleTable()
{
    const char* const kinds[] = {"oak", "elm", "ash", "yew", "fir", "pine"};
    std::string csv = "alpha,beta,gamma,kind,delta,flat,omega\n";
    // A fixed start value, so that repeated runs of one build draw the same table and a failure
    // can be repeated.
    std::uint64_t state = 2024;
    const auto next = [&state](std::uint64_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Uses the upper bits because the low bits of such a generator repeat after short cycles.
        // The result runs from 0 to bound - 1.
        return (state >> 33) % bound;
    };
    for (int r = 0; r < 400; ++r) {
        csv += std::to_string(next(1000)) + "." + std::to_string(next(10)) + "," + std::to_string(next(50)) + "," +
               std::to_string(next(100000)) + "," + kinds[next(6)];
        // Records 390 to 399 stop after kind, which leaves delta, flat and omega ten cells short.
        if (r < 390) csv += "," + std::to_string(next(7)) + ".25,5," + std::to_string(next(300));
        csv += "\n";
    }
    return csv;
}

// Finds the slot in the current order, so an index goes stale once slots are swapped. A missing
// name fails the test but returns 0, and the caller goes on with the first slot.
std::size_t slotOf(const Application& app, const std::string& name)
{
    for (std::size_t i = 0; i < app.axes.size(); ++i) {
        if (app.axes[i].name == name) return i;
    }
    ADD_FAILURE() << "no slot " << name;
    return 0;
}

// Everything a frame reads besides the data, set back to the state after start-up.
void resetView(Application& app)
{
    // Brings back both order and visibility. columnRanges and the drag anchors are not reset here:
    // the test restores the former, and each state with a Ctrl or Alt drag sets the anchors it
    // reads.
    app.axes = app.savedAxes;
    for (auto& [name, flag] : app.flipped) flag = false;
    for (auto& [name, list] : app.allOfRanges) list.clear();
    for (auto& [name, list] : app.anyOfRanges) list.clear();
    app.mouseX = 0;
    app.mouseY = 0;
    app.leftButtonDown = app.ctrlDown = app.altDown = false;
    app.activeAxis = -1;
}

// The first row in which two surfaces of the same format differ; -1 when every pixel is the same.
int firstDifferentRow(SDL_Surface* a, SDL_Surface* b)
{
    // Only the pixels of a row are compared, not the padding up to pitch, whose bytes may differ
    // between equal pictures. Both surfaces need the same size and format.
    const std::size_t rowBytes = static_cast<std::size_t>(a->w) * a->format->BytesPerPixel;
    SDL_LockSurface(a);
    SDL_LockSurface(b);
    int row = -1;
    for (int y = 0; y < a->h && row < 0; ++y) {
        const Uint8* pixelsA = static_cast<const Uint8*>(a->pixels) + y * a->pitch;
        const Uint8* pixelsB = static_cast<const Uint8*>(b->pixels) + y * b->pitch;
        if (std::memcmp(pixelsA, pixelsB, rowBytes) != 0) row = y;
    }
    SDL_UnlockSurface(b);
    SDL_UnlockSurface(a);
    return row;
}

// The whole surfaces are equal; otherwise names the first differing pixel and saves both.
::testing::AssertionResult sameSurface(SDL_Surface* drawn, SDL_Surface* expected, const std::string& name)
{
    // The quick byte comparison finds the row, and only that row goes through sameArea for the
    // message.
    const int row = firstDifferentRow(drawn, expected);
    if (row < 0) return ::testing::AssertionSuccess();
    return sameArea(drawn, expected, 0, row, drawn->w, row + 1, name);
}

std::size_t litPixels(SDL_Surface* surface)
{
    std::size_t lit = 0;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) lit += isBlack(pixelAt(surface, x, y)) ? 0 : 1;
    }
    return lit;
}

class FrameEquality : public InWorkingDirectory {};

}  // namespace

// Sets up each state, draws it first plainly and then with drawPlot on the same screen, and
// compares the two.
TEST_F(FrameEquality, DrawPlotMatchesThePlainDrawingInEveryState)
{
    auto app = startViewer({sampleTable()});
    ASSERT_NE(app->uiFont, nullptr);
    // Turns percents into values through the column's current ColumnRange and throws if there is
    // none, so it relies on the ranges being restored before a state is set.
    const auto range = [&](const std::string& name, double lowPercent, double highPercent) {
        const ColumnRange& span = app->columnRanges.at(name);
        return ValueRange{valueAtPercent(span, lowPercent), valueAtPercent(span, highPercent)};
    };
    // Points 3 pixels right of the axis, where it stands at this moment. A state that hides or
    // moves axes must do so before calling this.
    const auto hoverOn = [&](const std::string& name, int y) {
        app->mouseX = static_cast<std::uint32_t>(axisX(*app, name) + 3);
        app->mouseY = static_cast<std::uint32_t>(y);
    };
    struct State {
        const char* name;
        std::function<void()> set;
        // True where the state adds nothing to the first one's frame.
        bool drawsFirstFrame = false;
    };
    // The first state must stay first and plain: its frame is the one the later states are
    // compared with.
    const State states[] = {
        {"no ranges, mouse above the plot", [] {}},
        {"two all-of ranges and an any-of range", [&] {
             app->allOfRanges["alpha"] = {range("alpha", 10, 80)};
             app->allOfRanges["gamma"] = {range("gamma", 20, 90), range("gamma", 0, 5)};
             app->anyOfRanges["kind"] = {{0, 2}};
         }},
        {"any-of ranges on two columns, one of them empty", [&] {
             app->anyOfRanges["beta"] = {range("beta", 0, 30)};
             app->anyOfRanges["omega"] = {range("omega", 60, 100)};
             app->anyOfRanges["delta"] = {};
         }},
        {"a range that no record meets", [&] { app->allOfRanges["alpha"] = {{5000, 6000}}; }},
        {"flipped axes with ranges", [&] {
             app->flipped["beta"] = app->flipped["kind"] = app->flipped["omega"] = true;
             app->allOfRanges["beta"] = {range("beta", 30, 100)};
             app->anyOfRanges["kind"] = {{1, 3}};
         }},
        {"hidden axes, the order changed", [&] {
             app->axes[slotOf(*app, "beta")].visible = false;
             app->axes[slotOf(*app, "flat")].visible = false;
             // The slots to hide are looked up before the swap, and the visible flag moves along
             // with its slot.
             std::swap(app->axes[0], app->axes[4]);
             app->allOfRanges["omega"] = {range("omega", 0, 50)};
         }},
        {"a single shown axis", [&] {
             for (AxisSlot& slot : app->axes) slot.visible = slot.name == "gamma";
             hoverOn("gamma", 150);
         }},
        {"no shown axis", [&] {
             for (AxisSlot& slot : app->axes) slot.visible = false;
             app->mouseX = 500;
             app->mouseY = 150;
         }},
        {"hover in the middle of a numeric axis", [&] { hoverOn("gamma", 170); }},
        {"hover on a flipped categorical axis with ranges", [&] {
             app->flipped["kind"] = true;
             app->allOfRanges["alpha"] = {range("alpha", 0, 60)};
             hoverOn("kind", 120);
         }},
        {"hover near the right edge on a short column", [&] { hoverOn("omega", 300); }},
        {"hover on the constant column", [&] { hoverOn("flat", 170); }},
        {"hover at the top end, where the band reaches 100", [&] { hoverOn("alpha", 22); }},
        {"hover at the bottom end of a flipped axis", [&] {
             app->flipped["omega"] = true;
             hoverOn("omega", 318);
         }},
        {"hover on a column without a ColumnRange", [&] {
             app->columnRanges.erase("delta");
             hoverOn("delta", 200);
         }},
        {"Ctrl held, no button", [&] {
             app->ctrlDown = true;
             hoverOn("beta", 90);
         }},
        {"Ctrl drag on alpha, mouse next to a flipped axis", [&] {
             app->flipped["gamma"] = true;
             app->ctrlDown = app->leftButtonDown = true;
             app->activeAxis = static_cast<std::int32_t>(slotOf(*app, "alpha"));
             // Equal percents give a range of a single value, so low is simply alpha's value at 20
             // percent.
             app->allOfAnchor = range("alpha", 20, 20).low;
             app->allOfCurrent = range("alpha", 75, 75).low;
             app->allOfRanges["alpha"] = {range("alpha", 85, 95)};
             // The mouse stands by gamma while the drag belongs to alpha, so feedback taken from
             // the nearest axis would show as a difference.
             hoverOn("gamma", 60);
         }},
        {"Alt and Ctrl drag on kind", [&] {
             app->altDown = app->ctrlDown = app->leftButtonDown = true;
             app->activeAxis = static_cast<std::int32_t>(slotOf(*app, "kind"));
             app->anyOfAnchor = 1;
             app->anyOfCurrent = 4;
             app->anyOfRanges["kind"] = {{0, 0}};
             hoverOn("kind", 250);
         }},
        {"a drag begun without Ctrl, anchors at start-up values", [&] {
             app->ctrlDown = app->leftButtonDown = true;
             app->activeAxis = static_cast<std::int32_t>(slotOf(*app, "beta"));
             // Beta's values lie between 0 and 49, so -100 puts both ends of the drag off the
             // column's scale.
             app->allOfAnchor = app->allOfCurrent = -100.0;
             hoverOn("beta", 40);
         }},
        {"swap drag from alpha, ranges hidden on it", [&] {
             app->leftButtonDown = true;
             app->activeAxis = static_cast<std::int32_t>(slotOf(*app, "alpha"));
             app->allOfRanges["alpha"] = {range("alpha", 10, 50)};
             app->anyOfRanges["alpha"] = {range("alpha", 40, 60)};
             hoverOn("delta", 150);
         }},
        {"swap drag with the press outside the plot band", [&] {
             // activeAxis is still -1 from resetView, so no axis is lit and the frame must equal
             // the first one.
             app->leftButtonDown = true;
             hoverOn("gamma", 150);
         }, true},
    };

    // A copy, because one state erases delta's entry and the states after it need it back.
    const std::map<std::string, ColumnRange> loadedRanges = app->columnRanges;
    SurfacePtr first(nullptr, SDL_FreeSurface);
    for (const State& state : states) {
        resetView(*app);
        app->columnRanges = loadedRanges;
        // Runs after both resets, since the state's own range and hoverOn calls read the restored
        // axes and ranges.
        state.set();

        clearScreen(*app);
        plainPlot(*app);
        // Both drawings go to app.screen, so the plain one is copied before the screen is cleared
        // for drawPlot. Without the clearing, the second drawing would blend with the first.
        SurfacePtr expected = copySurface(app->screen);
        clearScreen(*app);
        drawPlot(*app);
        EXPECT_TRUE(sameSurface(app->screen, expected.get(), "frame-equality")) << state.name;

        // Each state draws a frame of its own, so a comparison of two empty screens cannot pass for one.
        if (first == nullptr) {
            first = std::move(expected);
            // The first frame has no earlier one to differ from, so a floor on its lit pixels
            // shows that it is not empty.
            EXPECT_GT(litPixels(first.get()), 20000u) << state.name;
        } else if (state.drawsFirstFrame) {
            EXPECT_TRUE(sameSurface(expected.get(), first.get(), "frame-equality-first")) << state.name;
        } else {
            // A row number of 0 or more means that at least one row differs from the first frame.
            EXPECT_GE(firstDifferentRow(expected.get(), first.get()), 0) << state.name << " draws the first frame";
        }
    }
}
