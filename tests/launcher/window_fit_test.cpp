// window_fit_test - the window's width the launcher fits to a table's control bar and axis names, held against
// the layout the viewer itself walks

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/application.h"
#include "fixture.h"
#include "render/plot.h"
#include "ui/interaction.h"
#include "window_fit.h"

namespace {

// An item of the bar as the viewer lays it out in its window.
struct BarItem {
    std::string label;
    // The first pixel past the item, x plus width, so an item lies wholly inside a window when
    // right is at most the window's width.
    std::int64_t right;
};

// Runs the viewer's own bar walk and keeps each item's right edge in walking order. The tests rely
// on that order: the column names come first and the three buttons last.
std::vector<BarItem> viewersBar(const Application& app)
{
    std::vector<BarItem> items;
    walkControlBar(app, [&items](const ControlBarItem& item, const TextRect& rect, SDL_Surface*) {
        items.push_back({item.kind == ControlBarItemKind::Legend ? item.name : "button", rect.x + rect.w});
    });
    return items;
}

// The header line of matplotlib's sample of 18 columns, whose names are long.
std::string eighteenColumns()
{
    // Returns the whole file, not just the header. The test for the wide display asserts that the
    // text is not empty before it uses it.
    return readFile(std::string(VINDRASOLEK_MATPLOTLIB_SAMPLES) + "/percent_bachelors_degrees_women_usa.csv");
}

class WindowFitOnViewer : public InWorkingDirectory {};

}  // namespace

TEST_F(WindowFitOnViewer, AWideTableGetsAWindowWhoseBarAndAxisNamesFitOnAWideDisplay)
{
    const ViewerTextWidth width(VINDRASOLEK_TEST_FONT);
    ASSERT_TRUE(width.opened());
    const std::string table = eighteenColumns();
    ASSERT_FALSE(table.empty());
    // The same display width goes to both calls: headerNames takes it as its limit and fitWindow
    // as the widest window. std::cref hands over the opened font by reference instead of copying
    // its owner.
    const WindowFit fit = fitWindow(headerNames(table, 2560), 2560, std::cref(width));
    EXPECT_EQ(barOffEdgeLine(fit), "");
    std::printf("18 columns on a 2560-pixel display: a window %u pixels wide\n", fit.width);
    EXPECT_GT(fit.width, 1920u);
    EXPECT_LE(fit.width, 2560u);

    // The viewer is started at the fitted width, so the checks below compare the launcher's
    // estimate with a layout it did not compute itself.
    const std::unique_ptr<Application> app = startViewer({table, fit.width, 400, true});
    const std::vector<BarItem> bar = viewersBar(*app);
    // An assertion that stops the test, because bar.back() below would be undefined on an empty
    // bar.
    ASSERT_EQ(bar.size(), 18u + 3u) << "every name and button has an image";
    // The last button's right edge stays the bar's left margin inside the window.
    EXPECT_LE(bar.back().right + controlBarFirstX, static_cast<std::int64_t>(fit.width));
    std::printf("its bar alone needs %lld pixels\n", static_cast<long long>(bar.back().right + controlBarFirstX));
    // Where the names can fit between their neighbours the window is as wide as they need and no wider;
    // where they cannot, it takes the whole display.
    std::int64_t widestName = 0;
    // Measures the names with the viewer's own rendering and style rather than with the launcher's
    // measurer, so an error in that measurer cannot hide itself here.
    for (const AxisSlot& slot : app->axes) {
        SDL_Surface* image = renderText(nameStyle(*app), slot.name);
        ASSERT_NE(image, nullptr);
        widestName = std::max<std::int64_t>(widestName, image->w);
        SDL_FreeSurface(image);
    }
    // If the widest name exceeds the spacing even at the fitted width, only the full 2560 pixels
    // are right. Otherwise the width must be minimal: one pixel less has to break either the bar
    // or the names.
    if (widestName > axisSpacing(*app)) {
        EXPECT_EQ(fit.width, 2560u);
    } else {
        const std::unique_ptr<Application> narrower = startViewer({table, fit.width - 1, 400, true});
        EXPECT_TRUE(viewersBar(*narrower).back().right + controlBarFirstX > fit.width - 1 ||
                    widestName > axisSpacing(*narrower));
    }
}

TEST_F(WindowFitOnViewer, AWindowAsWideAsTheBarAndTheNamesNeedAndNoWider)
{
    // Twelve columns whose names fit their spacing below the display's width.
    std::string table;
    // Gives the header "Column number 0,Column number 1," and so on up to 11, with no comma before
    // the first name.
    for (int i = 0; i < 12; ++i) table += (i > 0 ? "," : "") + std::string("Column number ") + std::to_string(i);
    table += "\n";
    for (int i = 0; i < 12; ++i) table += (i > 0 ? ",1" : "1");
    table += "\n";
    const ViewerTextWidth width(VINDRASOLEK_TEST_FONT);
    const WindowFit fit = fitWindow(headerNames(table, 2560), 2560, std::cref(width));
    // The width must lie strictly between the default and the display. At either bound the limit
    // could have decided it, and the check one pixel narrower would prove nothing about the names
    // and the bar.
    EXPECT_GT(fit.width, defaultWindowWidth);
    EXPECT_LT(fit.width, 2560u);
    // Starts a fresh viewer for each width asked about, since both the axis spacing and the bar
    // must come from a layout made at that width.
    const auto fits = [&table](std::uint32_t windowWidth) {
        const std::unique_ptr<Application> app = startViewer({table, windowWidth, 400, true});
        bool namesFit = true;
        for (const AxisSlot& slot : app->axes) {
            SDL_Surface* image = renderText(nameStyle(*app), slot.name);
            // A name without an image counts as not fitting, and the null test comes before the
            // width is read. After one failure the loop still goes on, rendering and freeing the
            // remaining names.
            namesFit = namesFit && image != nullptr && image->w <= axisSpacing(*app);
            SDL_FreeSurface(image);
        }
        return namesFit && viewersBar(*app).back().right + controlBarFirstX <= windowWidth;
    };
    // The two checks together pin the width exactly: it is enough, and one pixel less is not.
    EXPECT_TRUE(fits(fit.width));
    EXPECT_FALSE(fits(fit.width - 1));
}

TEST_F(WindowFitOnViewer, OnANarrowerDisplayTheWindowTakesItAllAndTellsWhatFallsOffTheEdge)
{
    const ViewerTextWidth width(VINDRASOLEK_TEST_FONT);
    const std::string table = eighteenColumns();
    const WindowFit fit = fitWindow(headerNames(table, 1920), 1920, std::cref(width));
    EXPECT_EQ(fit.width, 1920u);
    // What the viewer's own bar puts beyond the window's right edge.
    const std::unique_ptr<Application> app = startViewer({table, 1920, 400, true});
    std::size_t namesOff = 0;
    std::vector<std::string> buttonsOff;
    const std::vector<BarItem> bar = viewersBar(*app);
    // Positions 0 to 17 are names and the rest are buttons, so position 20 is button label 2. An
    // item that is only partly cut off counts as off, while one ending exactly at 1920 still fits.
    for (std::size_t i = 0; i < bar.size(); ++i) {
        if (bar[i].right <= 1920) continue;
        if (i < 18) {
            ++namesOff;
        } else {
            buttonsOff.push_back(controlBarButtonLabels[i - 18]);
        }
    }
    // Without this the two comparisons below could pass with nothing off the edge on either side.
    EXPECT_GT(namesOff + buttonsOff.size(), 0u);
    EXPECT_EQ(fit.namesOff, namesOff);
    EXPECT_EQ(fit.buttonsOff, buttonsOff);
    std::printf("%s\n", barOffEdgeLine(fit).c_str());
}

TEST(WindowFit, ANarrowTableKeepsTheDefaultAndNoDisplayChangesNothing)
{
    const ViewerTextWidth width(VINDRASOLEK_TEST_FONT);
    struct Case {
        const char* label;
        std::string header;
        // Zero stands for a display whose width is not known. The fit then keeps the default width
        // and reports nothing off the edge, even for 18 long names.
        std::uint32_t display;
    };
    const Case cases[] = {
        {"three columns on a wide display", "sepalLength,sepalWidth,species\n", 2560},
        {"the sample's five", "sepalLength,sepalWidth,petalLength,petalWidth,species\n", 1920},
        {"no display to ask", std::string(eighteenColumns()), 0},
        {"a display narrower than the default", "a,b\n", 800},
        {"an empty header", "\n1,2\n", 2560},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const WindowFit fit = fitWindow(headerNames(c.header, c.display), c.display, std::cref(width));
        EXPECT_EQ(fit.width, defaultWindowWidth);
        EXPECT_EQ(barOffEdgeLine(fit), "");
    }
}

TEST(WindowFit, MeasuresOnlyAsFarAsTheDisplayReaches)
{
    // A million names: the bar passes the display after a few, and so do the axes' spacings.
    std::string header;
    // The comma after the last name leaves an empty place at the end, which the expected count of
    // 1000000 places does not include.
    for (int i = 0; i < 1000000; ++i) header += "n" + std::to_string(i) + ",";
    header += "\n";
    std::size_t measured = 0;
    // Counts its calls, so the test can tell how many of the million names were really measured.
    const auto tenPixels = [&measured](const std::string&) {
        ++measured;
        return std::int64_t{10};
    };
    const HeaderNames names = headerNames(header, 1920);
    EXPECT_EQ(names.places, 1000000u);
    EXPECT_EQ(names.distinctNames, 1000000u);
    const WindowFit fit = fitWindow(names, 1920, tenPixels);
    EXPECT_EQ(fit.width, 1920u);
    // Items of 10 pixels and their gaps: 77 start within 1920 pixels; the axes need one name to pass it.
    EXPECT_LE(measured, 80u);
    // Item k, counted from 0, ends at 25 + 25 * k. Item 75 ends at 1900 and fits, item 76 ends at
    // 1925 and does not, so 76 names stay inside. The unmeasured names must still be counted as
    // off.
    EXPECT_EQ(fit.namesOff, 1000000u - 76u);
    EXPECT_EQ(fit.buttonsOff, (std::vector<std::string>{"Reverse", "Restore", "Flip"}));
}

TEST(WindowFit, LaysTheBarOutAsTheViewersRowDoes)
{
    struct Case {
        const char* label;
        std::string header;
        // Widths by text; a text missing here has none and takes no room.
        std::vector<std::pair<std::string, std::int64_t>> widths;
        std::uint32_t display;
        std::uint32_t width;
        std::size_t namesOff;
        std::vector<std::string> buttonsOff;
    };
    const std::vector<std::pair<std::string, std::int64_t>> buttons = {{"Reverse", 60}, {"Restore", 60}, {"Flip", 30}};
    // Takes the names by value and appends the three button widths, so each case lists only its
    // own names.
    const auto with = [&buttons](std::vector<std::pair<std::string, std::int64_t>> names) {
        names.insert(names.end(), buttons.begin(), buttons.end());
        return names;
    };
    // The expected width is the larger need of the bar and the axes, capped by the display. With
    // widths 600, 10 and 10 the bar needs only 875 pixels, so the axes' 1264 decide. With two
    // names of 1000, a ends at 1015 and b at 2030, so b and the buttons after it are off a display
    // of 1600.
    const Case cases[] = {
        // 15 + (500 + 15) * 2 + 60 + 15 + 60 + 15 + 30 = 1225, and the margin of 15.
        {"two wide names", "a,b\n", with({{"a", 500}, {"b", 500}}), 2560, 1240, 0, {}},
        {"in name order, a name given twice once", "b,a,b\n", with({{"a", 500}, {"b", 500}}), 2560, 1240, 0, {}},
        {"a name without an image takes no room", "a,b,c\n", with({{"a", 500}, {"c", 500}}), 2560, 1240, 0, {}},
        {"the axes' spacing: 2 * 32 + 2 * 600", "a,b,c\n", with({{"a", 600}, {"b", 10}, {"c", 10}}), 2560, 1264, 0, {}},
        {"the display is the most", "a,b\n", with({{"a", 1000}, {"b", 1000}}), 1600, 1600, 1,
         {"Reverse", "Restore", "Flip"}},
        // a at 15 to 1415, Reverse to 1490, Restore to 1565, Flip from 1580 to 1610.
        {"only the last button off", "a\n", with({{"a", 1400}}), 1600, 1600, 0, {"Flip"}},
        {"the last two buttons off, the last one not reached", "a\n", with({{"a", 1400}}), 1560, 1560, 0,
         {"Restore", "Flip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Looks a text up in the case's list and answers -1 for one not listed, which stands for a
        // text without an image. Both returns have to be std::int64_t for the lambda's type to be
        // deduced.
        const auto width = [&c](const std::string& text) {
            for (const auto& [known, w] : c.widths) {
                if (known == text) return w;
            }
            return std::int64_t{-1};
        };
        const WindowFit fit = fitWindow(headerNames(c.header, c.display), c.display, width);
        EXPECT_EQ(fit.width, c.width);
        EXPECT_EQ(fit.namesOff, c.namesOff);
        EXPECT_EQ(fit.buttonsOff, c.buttonsOff);
    }
}

TEST(WindowFit, SaysWhatFallsOffTheEdgeInOneLine)
{
    struct Case {
        WindowFit fit;
        std::string line;
    };
    // Names are counted and buttons are listed by label, with "and" before the last. A single item
    // "falls", several "fall". The display's pixels in the line come from the fit's own width.
    const Case cases[] = {
        {{1920, 0, {}}, ""},
        {{1920, 0, {"Flip"}}, "the control bar does not fit the display's 1920 pixels: the button \"Flip\" falls off "
                              "the window's right edge"},
        {{1920, 0, {"Restore", "Flip"}}, "the control bar does not fit the display's 1920 pixels: the buttons "
                                         "\"Restore\" and \"Flip\" fall off the window's right edge"},
        {{1366, 1, {"Reverse", "Restore", "Flip"}},
         "the control bar does not fit the display's 1366 pixels: 1 column name and the buttons \"Reverse\", "
         "\"Restore\" and \"Flip\" fall off the window's right edge"},
        {{1920, 9, {}}, "the control bar does not fit the display's 1920 pixels: 9 column names fall off the "
                        "window's right edge"},
    };
    for (const Case& c : cases) EXPECT_EQ(barOffEdgeLine(c.fit), c.line);
}

TEST(WindowFit, ReadsOnlyTheHeaderOfARegularFile)
{
    WorkingDirectory directory;
    // The header is in reverse order, so that header order and sorted order differ in the checks
    // below. The row of 1 MiB of digits must add nothing to the names.
    writeFile("t.csv", "z,y,x\n" + std::string(1 << 20, '1') + "\n");
    HeaderNames names;
    ASSERT_TRUE(headerNamesOfFile("t.csv", 1920, names));
    EXPECT_EQ(names.places, 3u);
    EXPECT_EQ(names.firstPlaces, (std::vector<std::string>{"z", "y", "x"}));
    EXPECT_EQ(names.smallestNames, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_FALSE(headerNamesOfFile("missing.csv", 1920, names));
    EXPECT_FALSE(headerNamesOfFile("/dev/null", 1920, names)) << "no regular file";
}
