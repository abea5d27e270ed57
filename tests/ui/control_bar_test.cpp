// control_bar_test - the legend and the buttons: their order and places, their colours, and what a point hits

#include <string>
#include <vector>

#include "ui_support.h"

namespace {

// Button texts equal the words drawn on the bar, so the result compares directly with itemOf. The
// "legend " prefix keeps a column name apart from a button.
std::string describe(const ControlBarItem& item)
{
    switch (item.kind) {
    case ControlBarItemKind::None: return "nothing";
    case ControlBarItemKind::Legend: return "legend " + item.name;
    case ControlBarItemKind::Reverse: return "Reverse";
    case ControlBarItemKind::Restore: return "Restore";
    case ControlBarItemKind::Flip: return "Flip";
    }
    return "?";
}

// What a placed text is as an item of the bar.
std::string itemOf(const PlacedText& placed, const std::vector<std::string>& names)
{
    // The names are tried first, so a column called "Flip" would make the Flip button read as a
    // legend entry. The names in the setups avoid the three button words.
    for (const std::string& name : names) {
        if (placed.text == name) return "legend " + name;
    }
    return placed.text;
}

// One step of the walk, held by value so that it can be checked after the walk has ended.
struct Walked {
    std::string item;
    TextRect rect;
};

std::vector<Walked> walk(const Application& app)
{
    std::vector<Walked> walked;
    // The image is checked inside the callback and its pointer is not kept; the description and
    // the rectangle are what later checks need.
    walkControlBar(app, [&walked](const ControlBarItem& item, const TextRect& rect, SDL_Surface* image) {
        EXPECT_NE(image, nullptr);
        walked.push_back({describe(item), rect});
    });
    return walked;
}

class ControlBar : public InWorkingDirectory {};

// legend holds the column names in name order, including one that gets no image, while items holds
// what the walk really visits. The two differ for the unrenderable name.
struct BarSetup {
    const char* label;
    std::string csv;
    std::uint32_t width;
    std::vector<std::string> legend;
    // The items the walk visits, in order.
    std::vector<std::string> items;
};

std::vector<BarSetup> barSetups()
{
    const std::string wide(3000, 'W');
    const std::vector<std::string> buttons = {"Reverse", "Restore", "Flip"};
    // The list is taken by value, so each setup gets its own copy with the three buttons appended.
    const auto then = [&buttons](std::vector<std::string> items) {
        items.insert(items.end(), buttons.begin(), buttons.end());
        return items;
    };
    return {
        // Names sort by bytes: uppercase before lowercase, a prefix before what it begins.
        {"byte order", "alpha,Zeta,abc,ab\n1,2,3,4\n", 1000, {"Zeta", "ab", "abc", "alpha"},
         then({"legend Zeta", "legend ab", "legend abc", "legend alpha"})},
        // With no columns Reverse leads.
        {"no columns", "", 1000, {}, buttons},
        // A repeated header name has one entry.
        {"repeated name", "b,a,b\n1,2,3\n", 1000, {"a", "b"}, then({"legend a", "legend b"})},
        // The row runs on past the right edge, neither wrapped nor shortened.
        {"narrow window", "first column,second column,third column\n1,2,3\n", 240,
         {"first column", "second column", "third column"},
         then({"legend first column", "legend second column", "legend third column"})},
        // A name too wide for any image takes no room; the next item closes the gap.
        {"unrenderable name", "a," + wide + ",b\n1,2,3\n", 1000, {wide, "a", "b"}, then({"legend a", "legend b"})},
    };
}

TEST_F(ControlBar, TheLegendInNameOrderThenTheButtonsEachAGapAfterTheOneBefore)
{
    for (const BarSetup& s : barSetups()) {
        SCOPED_TRACE(s.label);
        auto app = startViewer({s.csv, s.width});
        const std::vector<Walked> walked = walk(*app);
        std::vector<std::string> items;
        for (const Walked& w : walked) items.push_back(w.item);
        ASSERT_EQ(items, s.items);

        // x is where the next item must start. It begins at the bar's first column and moves on by
        // each item's width plus the gap, so an item of width 50 at x 10 puts the next one at 60
        // plus the gap.
        std::int64_t x = controlBarFirstX;
        for (const Walked& w : walked) {
            SCOPED_TRACE(w.item);
            const std::string legend = "legend ";
            const bool isLegend = w.item.compare(0, legend.size(), legend) == 0;
            // The prefix from describe is cut off again, because the width must come from the text
            // that is drawn.
            const std::string text = isLegend ? w.item.substr(legend.size()) : w.item;
            // Colours do not change a text's size, so every item measures as a shown legend entry would.
            const TextSize size = measureText(shownLegendStyle(*app), text);
            EXPECT_EQ(w.rect.x, x);
            EXPECT_EQ(w.rect.y, controlBarTop(*app));
            EXPECT_EQ(w.rect.w, size.w);
            EXPECT_EQ(w.rect.h, size.h);
            x = w.rect.x + w.rect.w + controlBarGap;
        }
        // The label is a char pointer, so one side is made a std::string to compare the characters
        // and not the addresses.
        if (s.label == std::string("narrow window")) {
            EXPECT_GT(walked.back().rect.x, static_cast<std::int64_t>(s.width)) << "Flip lies past the edge";
        }
        app.reset();
    }
}

TEST_F(ControlBar, APointHitsAnItemOnlyStrictlyInsideItsRectangle)
{
    for (const BarSetup& s : barSetups()) {
        auto app = startViewer({s.csv, s.width});
        // The points go straight to controlBarItemAt without a real mouse, so items past the right
        // edge of the narrow window are expected to hit like the others.
        for (const PlacedText& e : barLayout(*app)) {
            const std::string item = itemOf(e, s.legend);
            struct Probe {
                const char* where;
                int x, y;
                bool hits;
            };
            // Both comparisons are strict. An item at x 10 with width 20 is hit from x 11 to x 29,
            // while 10 and 30 miss; the same holds for rows. The left and top edges therefore
            // belong to no item.
            const Probe probes[] = {
                {"one inside the top-left corner", e.x + 1, e.y + 1, true},
                {"the bottom-right pixel", e.x + e.w - 1, e.y + e.h - 1, true},
                {"the middle", e.x + e.w / 2, e.y + e.h / 2, true},
                {"the left edge", e.x, e.y + 1, false},
                {"the top edge", e.x + 1, e.y, false},
                {"just right of it", e.x + e.w, e.y + 1, false},
                {"just below it", e.x + 1, e.y + e.h, false},
                {"in the gap before it", e.x - 7, e.y + e.h / 2, false},
            };
            for (const Probe& p : probes) {
                EXPECT_EQ(describe(controlBarItemAt(*app, p.x, p.y)), p.hits ? item : "nothing")
                    << s.label << ": " << item << ", " << p.where << " (" << p.x << ", " << p.y << ")";
            }
        }
        app.reset();
    }
}

TEST_F(ControlBar, ASlotIsHiddenWhenAnySlotOfItsNameIsHidden)
{
    struct Case {
        std::vector<AxisSlot> axes;
        const char* name;
        bool hidden;
    };
    // The hidden flag wins wherever it stands among slots of the same name, so both orders of a
    // shown and a hidden a are tried. A name without a slot counts as not hidden.
    const Case cases[] = {
        {{{"a", true}, {"b", false}}, "b", true},
        {{{"a", true}, {"b", false}}, "a", false},
        {{{"a", true}, {"a", false}}, "a", true},
        {{{"a", false}, {"a", true}}, "a", true},
        {{{"a", true}}, "nobody", false},
    };
    // No viewer is started: the lookup needs nothing but the slots set in each case.
    Application app;
    for (const Case& c : cases) {
        app.axes = c.axes;
        EXPECT_EQ(isColumnHidden(app, c.name), c.hidden)
            << c.name << " among " << c.axes.size() << " slots, first " << (c.axes[0].visible ? "shown" : "hidden");
    }
}

TEST_F(ControlBar, HidingAColumnRecoloursItsEntryAndMovesNothing)
{
    auto app = startViewer({"b,a,c\n1,2,3\n"});
    const int height = static_cast<int>(app->windowHeight);
    const int width = static_cast<int>(app->windowWidth);
    for (bool hidden : {true, false}) {
        // The axes keep the file's order b, a, c while the legend is sorted, so index 2 is c in
        // both.
        app->axes[2].visible = !hidden;  // c
        const TextStyle c = hidden ? hiddenLegendStyle(*app) : shownLegendStyle(*app);
        const TextStyle button = buttonStyle(*app);
        // The expected picture lists the same texts in the same order on both passes and changes
        // nothing but c's style, so a shifted neighbour would show as a difference.
        const SurfacePtr expected =
            barPicture(*app, {{"a", shownLegendStyle(*app)}, {"b", shownLegendStyle(*app)}, {"c", c},
                              {"Reverse", button}, {"Restore", button}, {"Flip", button}});
        // Without the clearing, pixels of the pass before would mix into this one.
        clearScreen(*app);
        drawControlBar(*app);
        // The area is the whole window, so a stray pixel outside the bar fails as well.
        EXPECT_TRUE(sameArea(app->screen, expected.get(), 0, 0, width, height, hidden ? "bar-hidden" : "bar-shown"))
            << (hidden ? "c hidden" : "c shown again");
    }
}

TEST_F(ControlBar, WithoutTheFontThereIsNothingToDrawOrHit)
{
    auto app = startViewer({"a,b\n1,2\n", 1000, 400, false});
    // The last argument of startViewer leaves the font out; this makes sure the test really runs
    // without one.
    ASSERT_EQ(app->uiFont, nullptr);
    drawControlBar(*app);
    const int height = static_cast<int>(app->windowHeight);
    for (int x = 0; x < static_cast<int>(app->windowWidth); ++x) {
        ASSERT_EQ(litRows(app->screen, x, 0, height - 1), std::vector<int>()) << "x " << x;
    }
    // The row through the middle of where the items would stand.
    const std::int64_t middle = controlBarTop(*app) + controlBarAboveBottom / 2;
    // Points across the left part of the bar are tried, where items would begin if they had a
    // size.
    for (int x = 0; x < 200; x += 3) {
        EXPECT_EQ(describe(controlBarItemAt(*app, x, middle)), "nothing") << "x " << x;
    }
}

}  // namespace
