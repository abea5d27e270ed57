// polylines_test - the records' segments between shown axes and the highlighted polyline, read back from the screen

#include <cstdlib>
#include <string>
#include <vector>

#include "pixels.h"
#include "render/plot_internal.h"

namespace {

// Draws small tables in a started viewer and reads the screen back to check where the records'
// segments and a highlighted polyline land, how they blend and which records are left out. Numeric
// columns mostly run from 0 to 200, which puts a value v at row 320 - 1.5 * v, and the expected
// rows follow from that. The tests set flips, ranges and axis visibility on the application before
// the drawOnePlot or planFrame call that has to reflect them. The highlight is drawn from such a
// plan on top of whatever the screen already holds, so the tests clear it first where they need
// the bare colour.
class Polylines : public InWorkingDirectory {};

// Near column x, a line arriving at row y lights only rows within one of it.
::testing::AssertionResult meetsRow(SDL_Surface* screen, int x, int y)
{
    // The window reaches six rows either way, so another line crossing column x must stay at least
    // seven rows from y or it fails the check.
    const std::vector<int> rows = litRows(screen, x, y - 6, y + 6);
    if (rows.empty()) return ::testing::AssertionFailure() << "nothing drawn near (" << x << ", " << y << ")";
    for (int row : rows) {
        if (std::abs(row - y) > 1) {
            return ::testing::AssertionFailure() << "row " << row << " lit near (" << x << ", " << y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Polylines, ASegmentMeetsEachAxisAtTheRecordsRowMirroredByAFlip)
{
    struct Case {
        bool flipA;
        bool flipB;
        int rowA;
        int rowB;
    };
    // The record 20,120 on two columns running from 0 to 200.
    const Case cases[] = {
        {false, false, 290, 140},
        {true, false, 50, 140},
        {false, true, 290, 200},
        {true, true, 50, 200},
    };
    // The records 0,0 and 200,200 stretch both columns to 0..200. The third then has a at 320 -
    // 1.5 * 20 = 290 and b at 320 - 1.5 * 120 = 140; a flip mirrors these within rows 20 to 320,
    // to 50 and 200.
    auto app = startViewer({csvOf({"a,b", "0,0", "200,200", "20,120"})});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("a ") + (c.flipA ? "flipped" : "upright") + ", b " +
                                  (c.flipB ? "flipped" : "upright"));
        app->flipped["a"] = c.flipA;
        app->flipped["b"] = c.flipB;
        // Checking the value-to-row mapping first keeps a wrong mapping apart from a segment drawn
        // at the wrong place.
        ASSERT_EQ(rowOfValue(*app, "a", 20), c.rowA);
        ASSERT_EQ(rowOfValue(*app, "b", 120), c.rowB);
        drawOnePlot(*app);
        // Columns 33 and 967 lie one inside the axes at 32 and 968. A segment changes by at most
        // 150 rows over 936 columns, so one column in it is still within a row of its end.
        EXPECT_TRUE(meetsRow(app->screen, 33, c.rowA)) << "saved as " << saveSurface(app->screen, "meets");
        EXPECT_TRUE(meetsRow(app->screen, 967, c.rowB)) << "saved as " << saveSurface(app->screen, "meets");
        // Nothing is left at the unflipped row once it has moved.
        if (c.flipA) {
            EXPECT_EQ(litRows(app->screen, 33, 284, 296), std::vector<int>());
        }
        if (c.flipB) {
            EXPECT_EQ(litRows(app->screen, 967, 134, 146), std::vector<int>());
        }
    }
}

// A record passes a column's all-of list when one of that column's ranges holds its value, and it
// must do so for each column with ranges. Any-of ranges need a match on one column at least. In
// "any-of and all-of", record 200 matches b in the any-of list but fails b's 0 to 100, so record 0
// alone remains. Empty lists restrict nothing.
TEST_F(Polylines, OnlyRecordsPassingBothFiltersAreDrawn)
{
    struct Case {
        const char* label;
        RangeMap allOf;
        RangeMap anyOf;
        std::vector<bool> drawn;
    };
    // Records 0, 50, 100, 150, 200 on both columns, each a level line at its own row.
    const Case cases[] = {
        {"no ranges", {}, {}, {true, true, true, true, true}},
        {"all-of, ends included", {{"a", {{50, 150}}}}, {}, {false, true, true, true, false}},
        {"all-of on both columns", {{"a", {{50, 150}}}, {"b", {{150, 200}}}}, {}, {false, false, false, true, false}},
        {"two all-of ranges on one column", {{"a", {{0, 40}, {160, 200}}}}, {}, {true, false, false, false, true}},
        {"any-of on two columns", {}, {{"a", {{0, 0}}}, {"b", {{200, 200}}}}, {true, false, false, false, true}},
        {"any-of and all-of", {{"b", {{0, 100}}}}, {{"a", {{0, 0}}}, {"b", {{200, 200}}}},
         {true, false, false, false, false}},
        {"emptied lists", {{"a", {}}}, {{"b", {}}}, {true, true, true, true, true}},
    };
    const int rows[] = {320, 245, 170, 95, 20};
    auto app = startViewer({csvOf({"a,b", "0,0", "50,50", "100,100", "150,150", "200,200"})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The application is shared by the cases, so both maps start empty again; otherwise a
        // range from the case before would go on filtering.
        app->allOfRanges = {{"a", {}}, {"b", {}}};
        app->anyOfRanges = {{"a", {}}, {"b", {}}};
        for (const auto& [name, list] : c.allOf) app->allOfRanges[name] = list;
        for (const auto& [name, list] : c.anyOf) app->anyOfRanges[name] = list;
        drawOnePlot(*app);
        for (std::size_t r = 0; r < c.drawn.size(); ++r) {
            // The lines are level, so one row serves at both ends and in the middle.
            for (int x : {100, 500, 900}) {
                EXPECT_EQ(!isBlack(pixelAt(app->screen, x, rows[r])), c.drawn[r])
                    << "record " << r << ", x " << x << "; saved as " << saveSurface(app->screen, "filters");
            }
        }
    }
}

TEST_F(Polylines, SegmentsAreTranslucentWhiteAndBrightenWhereRecordsShareThem)
{
    auto app = startViewer({csvOf({"a,b", "0,0", "200,200", "100,100", "100,100"})});
    drawOnePlot(*app);
    const SDL_Color single = pixelAt(app->screen, 500, 320);
    // Row 170 carries the two equal records 100,100; row 320 carries the record 0,0 alone.
    const SDL_Color shared = pixelAt(app->screen, 500, 170);
    EXPECT_TRUE(single.r == single.g && single.g == single.b) << describe(single);
    EXPECT_TRUE(shared.r == shared.g && shared.g == shared.b) << describe(shared);
    // White at alpha 50 over black, then over itself.
    EXPECT_NEAR(single.r, 255 * 50 / 256, 3);
    // The second pass adds to what is there: 49 + (255 - 49) * 50 / 256 gives 89, not twice 49.
    EXPECT_NEAR(shared.r, single.r + (255 - single.r) * 50 / 256, 3);
    // The rows on either side stay black, so a level segment is one pixel thick.
    EXPECT_TRUE(isBlack(pixelAt(app->screen, 500, 169)));
    EXPECT_TRUE(isBlack(pixelAt(app->screen, 500, 171)));
}

// The dark points are where a wrong segment would run. With all axes shown, record 50,150,100
// passes x 700 at row 127 on its way from b to c, while a direct line from a to c would pass at
// 191. With c hidden, b moves from 500 to 968, so at x 400 the row changes from 127 to 186.
TEST_F(Polylines, SegmentsJoinOnlyNeighbouringShownAxesWhereBothHaveACell)
{
    struct Case {
        const char* label;
        const char* visible;
        std::vector<std::pair<int, int>> lit;
        std::vector<std::pair<int, int>> dark;
    };
    // Record 50,150,100 lies at rows 245, 95, 170; record 100,100 has no cell on c.
    const Case cases[] = {
        {"all shown", "111", {{700, 127}, {266, 170}}, {{734, 170}, {700, 191}}},
        {"middle hidden", "101", {{700, 191}}, {{700, 127}, {500, 170}}},
        {"one shown", "100", {}, {{700, 191}, {500, 320}, {500, 20}, {266, 170}}},
        // b then stands at 968.
        {"two shown", "110", {{400, 320}, {400, 170}, {400, 186}}, {{400, 127}}},
    };
    auto app = startViewer({csvOf({"a,b,c", "0,0,0", "200,200,200", "50,150,100", "100,100"})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (std::size_t i = 0; i < 3; ++i) app->axes[i].visible = c.visible[i] == '1';
        drawOnePlot(*app);
        for (const auto& [x, y] : c.lit) {
            EXPECT_TRUE(meetsRow(app->screen, x, y)) << "saved as " << saveSurface(app->screen, "pairs");
        }
        for (const auto& [x, y] : c.dark) {
            EXPECT_EQ(litRows(app->screen, x, y - 2, y + 2), std::vector<int>())
                << "at (" << x << ", " << y << ")";
        }
    }
}

TEST_F(Polylines, AHighlightedPolylineBlendsOverTheRecordAndIgnoresTheFilters)
{
    auto app = startViewer({csvOf({"a,b,c", "0,0,0", "200,200,200", "100,100,100", "50,50"})});
    const FramePlan plain = planFrame(*app);

    // Over black, the colour at alpha 70.
    clearScreen(*app);
    // Record 2 is 100,100,100, a level line at row 170, and green 230 at alpha 70 over black gives
    // about 62.
    drawHighlightedPolyline(*app, plain, 2, app->brightGreen);
    for (int x : {100, 400, 700, 900}) {
        const SDL_Color seen = pixelAt(app->screen, x, 170);
        EXPECT_EQ(seen.r, 0) << "x " << x;
        EXPECT_EQ(seen.b, 0) << "x " << x;
        EXPECT_NEAR(seen.g, 230 * 70 / 256, 3) << "x " << x;
    }

    // Over the record's own white segments, which tint it.
    drawOnePlot(*app);
    drawHighlightedPolyline(*app, plain, 2, app->brightGreen);
    const SDL_Color tinted = pixelAt(app->screen, 400, 170);
    // The white left a grey of 49, so the highlight lowers red and blue to about 36 and raises
    // green to about 98.
    EXPECT_NEAR(tinted.r, 49 - 49 * 70 / 256, 3) << describe(tinted);
    EXPECT_NEAR(tinted.g, 49 + (230 - 49) * 70 / 256, 3) << describe(tinted);
    EXPECT_EQ(tinted.r, tinted.b) << describe(tinted);

    // A record the filters leave out is still highlighted when asked for.
    app->allOfRanges["a"] = {{0, 10}};
    const FramePlan filtered = planFrame(*app);
    // Makes sure record 2, with a at 100, really is left out by 0 to 10; otherwise the highlight
    // would prove nothing about the filters.
    ASSERT_FALSE(recordPasses(filtered, 2));
    clearScreen(*app);
    drawHighlightedPolyline(*app, filtered, 2, app->brightGreen);
    EXPECT_TRUE(meetsRow(app->screen, 400, 170));

    // Record 3 has no cell on c: its first segment is drawn, its second is not.
    clearScreen(*app);
    drawHighlightedPolyline(*app, plain, 3, app->brightGreen);
    EXPECT_TRUE(meetsRow(app->screen, 266, 245));
    // Column 734 is halfway between b and c, and the search spans the full height of the axes, so
    // a segment to any row would be found.
    EXPECT_EQ(litRows(app->screen, 734, 20, 320), std::vector<int>());
}

TEST_F(Polylines, AFrameResolvesEachShownAxisOnce)
{
    auto app = startViewer({csvOf({"a,b,c", "0,0,red", "200,100,blue"})});
    app->axes[1].visible = false;
    app->flipped["c"] = true;
    app->allOfRanges["b"] = {{0, 50}};
    const FramePlan frame = planFrame(*app);
    ASSERT_EQ(frame.shown.size(), 2u);
    EXPECT_EQ(frame.shown[0].index, 0u);
    EXPECT_EQ(*frame.shown[0].name, "a");
    EXPECT_EQ(frame.shown[0].x, 32);
    EXPECT_FALSE(frame.shown[0].flipped);
    // The index counts all axes, the hidden b included, so it differs from the position in shown.
    EXPECT_EQ(frame.shown[1].index, 2u);
    EXPECT_EQ(*frame.shown[1].name, "c");
    EXPECT_EQ(frame.shown[1].x, 968);
    EXPECT_TRUE(frame.shown[1].flipped);
    ASSERT_NE(frame.shown[1].cells, nullptr);
    EXPECT_EQ(frame.shown[1].cells->size(), 2u);
    // The hidden column's ranges still filter the records.
    EXPECT_TRUE(recordPasses(frame, 0));
    // Record 1 has 100 on the hidden b, outside 0 to 50. The table has two records, so index 2 is
    // past its end and does not pass either.
    EXPECT_FALSE(recordPasses(frame, 1));
    EXPECT_FALSE(recordPasses(frame, 2));
    for (double value : {0.0, 1.0}) {
        // The row taken from the plan's resolved axis must equal the one looked up by name, here
        // with the flip on.
        EXPECT_EQ(valueRowOn(*app, frame.shown[1], value), rowOfValue(*app, "c", value)) << "value " << value;
    }
}

}  // namespace
