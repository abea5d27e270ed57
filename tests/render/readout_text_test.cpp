// readout_text_test - what the read-outs next to the mouse say, and on which side of it they stand

#include <algorithm>
#include <locale>
#include <string>

#include "fixture.h"
#include "render/plot_internal.h"

namespace {

// A decimal comma, as some user locales have it.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class ReadoutText : public InWorkingDirectory {
protected:
    void SetUp() override
    {
        addColumn("n", {{"0", 0}, {"200", 200}, {"50", 50}});
        addColumn("big", {{"0", 0}, {"2000000", 2e6}});
        addColumn("colour", {{"red", 0}, {"green", 1}, {"blue", 2}, {"green", 1}, {"gray", 3}});
        // Begins with digits but one text does not: its values are category codes.
        addColumn("mixed", {{"10", 0}, {"x", 1}});
    }

    void addColumn(const std::string& name, CellList cells)
    {
        double low = cells.empty() ? 0 : cells.front().value;
        double high = low;
        for (const Cell& cell : cells) {
            low = std::min(low, cell.value);
            high = std::max(high, cell.value);
        }
        app.columns[name] = std::move(cells);
        app.columnRanges[name] = {low, high};
        app.flipped[name] = false;
    }

    Application app;
};

TEST_F(ReadoutText, NumbersAreWrittenAsAStreamInTheClassicLocaleAndCategoriesByTheNearestCode)
{
    struct Case {
        const char* name;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"n", 12.5, "12.5"},     {"n", 100, "100"},          {"n", 1234567, "1.23457e+06"}, {"n", 123456, "123456"},
        {"n", 1e6, "1e+06"},     {"n", 0.0001, "0.0001"},    {"n", 0.00001, "1e-05"},       {"n", 2.0 / 3, "0.666667"},
        {"n", 92.00000001, "92"}, {"n", 0, "0"},             {"n", -100, "-100"},           {"n", 1234.5678, "1234.57"},
        // Codes red 0, green 1, blue 2, gray 3: 1.5 is as near to green as to blue, and green comes first.
        {"colour", 1.5, "green"}, {"colour", 1.51, "blue"},  {"colour", 0.2, "red"},        {"colour", 3.0, "gray"},
        {"mixed", 0.4, "10"},    {"mixed", 0.6, "x"},
    };
    // The user's locale, with a decimal comma and grouped thousands, changes none of them.
    const std::locale commaDecimals(std::locale::classic(), new CommaDecimals);
    for (const std::locale& global : {std::locale::classic(), commaDecimals}) {
        const std::locale previous = std::locale::global(global);
        for (const Case& c : cases) {
            EXPECT_EQ(valueText(app, c.name, c.value), c.text) << c.name << " at " << c.value << " in " << global.name();
        }
        std::locale::global(previous);
    }
}

TEST_F(ReadoutText, TheReadoutsNameTheValuesAtTheirWholePercentsTheBandItsLowerScreenEdgeFirst)
{
    struct Case {
        const char* name;
        bool flipped;
        int lo;
        int hi;
        const char* band;   // the hover band from lo to hi
        const char* value;  // the value read-out at lo, whatever the orientation
    };
    const Case cases[] = {
        {"n", false, 46, 54, "92 - 108", "92"},
        {"n", true, 46, 54, "108 - 92", "92"},
        {"n", false, 0, 4, "0 - 8", "0"},
        {"n", false, 1, 5, "2 - 10", "2"},
        {"n", false, 50, 54, "100 - 108", "100"},
        {"n", false, 95, 100, "190 - 200", "190"},
        {"n", false, 99, 100, "198 - 200", "198"},
        {"big", false, 50, 54, "1e+06 - 1.08e+06", "1e+06"},
        {"big", false, 57, 65, "1.14e+06 - 1.3e+06", "1.14e+06"},
        {"big", false, 61, 65, "1.22e+06 - 1.3e+06", "1.22e+06"},
        // Codes 0 to 3: 50 percent gives 1.5, as near to code 1 as to code 2.
        {"colour", false, 46, 54, "green - blue", "green"},
        {"colour", true, 46, 54, "blue - green", "green"},
        {"colour", false, 50, 51, "green - blue", "green"},
        {"colour", false, 51, 55, "blue - blue", "blue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.flipped ? " flipped" : "") + ", from " + std::to_string(c.lo) + " to " +
                     std::to_string(c.hi));
        app.flipped[c.name] = c.flipped;
        EXPECT_EQ(bandReadoutText(app, c.name, c.lo, c.hi), c.band);
        EXPECT_EQ(valueReadoutText(app, c.name, c.lo), c.value);
    }
}

TEST_F(ReadoutText, AColumnWithoutItsRangeHasNoReadout)
{
    app.columns["lost"] = {{"5", 5}};
    EXPECT_EQ(valueReadoutText(app, "lost", 50), "");
    EXPECT_EQ(bandReadoutText(app, "lost", 46, 54), "");
}

TEST_F(ReadoutText, TheReadoutStandsRightOfTheMouseUnlessItWouldReachTheEdge)
{
    struct Case {
        std::uint32_t mouseX;
        int w;
        std::int64_t left;
    };
    const Case cases[] = {
        {500, 80, 522},
        {900, 80, 808},
        // 897 + 80 + 22 = 999 still fits; 898 + 80 + 22 = 1000 does not.
        {897, 80, 919},
        {898, 80, 806},
        {0, 2000, -2012},
    };
    app.windowWidth = 1000;
    for (const Case& c : cases) {
        app.mouseX = c.mouseX;
        EXPECT_EQ(readoutLeft(app, c.w), c.left) << "mouse x " << c.mouseX << ", width " << c.w;
    }
}

}  // namespace
