// queries_test - the flip flag, the all-of and any-of filters, value texts and percents

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

// An empty list reads as "none", so the trace of the case without ranges still says something.
std::string describeRanges(const RangeList& ranges)
{
    std::string text;
    for (const ValueRange& range : ranges) text += "[" + std::to_string(range.low) + "," + std::to_string(range.high) + "]";
    return text.empty() ? "none" : text;
}

// The number of keys in all seven containers, to show that a lookup added none.
std::size_t keyCount(const Application& app)
{
    // Reading a missing name with operator[] on a map would insert it and raise this sum. It is a
    // total only: a key gained in one container and lost in another would cancel out.
    return app.savedAxes.size() + app.axes.size() + app.flipped.size() + app.allOfRanges.size() +
           app.anyOfRanges.size() + app.columnRanges.size() + app.columns.size();
}

class Queries : public InWorkingDirectory {
protected:
    // A fresh fixture is built for each test, so no flag or range carries over from one test to
    // the next. The base class is constructed before this member and destroyed after it.
    Application app;
};

}  // namespace

TEST_F(Queries, IsFlippedReadsTheFlagAndKnowsNoOtherName)
{
    loadCsv(app, "a,b\n1,2\n");
    app.flipped["b"] = true;
    // Counted after the flag is set, because that assignment may itself add a key for b.
    const std::size_t keys = keyCount(app);
    struct Case {
        const char* name;
        bool flipped;
    };
    // Only the exact name b is flipped: neither another case nor a trailing space matches. The
    // names c, B, "b " and the empty one are no columns and read as not flipped.
    const Case cases[] = {{"a", false}, {"b", true}, {"c", false}, {"B", false}, {"", false}, {"b ", false}};
    for (const Case& c : cases) EXPECT_EQ(isFlipped(app, c.name), c.flipped) << "column \"" << c.name << "\"";
    EXPECT_EQ(keyCount(app), keys);
}

TEST_F(Queries, AllOfNeedsARangeOfTheColumnToHoldTheValue)
{
    // One record with the value 5, so each result below is a list of one entry.
    loadCsv(app, "v\n5\n");
    struct Case {
        RangeList ranges;
        bool passes;
    };
    // Both ends of a range belong to it: [0,5] and [5,9] each hold 5, while [0,4.999] does not.
    // One range that holds the value is enough, wherever it stands in the list.
    const Case cases[] = {
        {{}, true},
        {{{0, 5}}, true},
        {{{5, 9}}, true},
        {{{5, 5}}, true},
        {{{5.5, 9}}, false},
        {{{0, 4.999}}, false},
        {{{5.5, 9}, {4, 6}}, true},
        {{{4, 6}, {5.5, 9}}, true},
        {{{5.5, 9}, {0, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("all-of ranges " + describeRanges(c.ranges));
        // The assignment replaces the list of the case before, so one table serves all cases.
        app.allOfRanges["v"] = c.ranges;
        // The braces make a list with the one element 0 or 1; parentheses would take the flag as
        // the list's length.
        EXPECT_EQ(recordsPassing(app), std::vector<std::uint8_t>{c.passes});
    }
}

TEST_F(Queries, RecordsPassBothFiltersOverEveryColumn)
{
    // Record 2 has no cell on c, record 3 none on b and c.
    loadCsv(app, "a,b,c\n1,10,x\n2,20,y\n3,30\n4\n");
    // The missing cells are at the ends of b and c, so no later cell moves up and record numbers
    // match the lines. Column a alone has a cell for all four records.
    EXPECT_EQ(recordCount(app), 4u);
    struct Case {
        const char* label;
        RangeMap allOf;
        RangeMap anyOf;
        std::vector<std::uint8_t> passes;  // records 0 to 3
    };
    // Column c is compared by code, x 0 and y 1. With all-of [1,3] on a and any-of [20,30] on b
    // and [0,0] on c, record 0 passes through c, record 1 through b with 20 and record 2 through b
    // with 30, while record 3 fails because its a is 4. A missing cell excuses a record from
    // any-of only if it has no cell on any column with such ranges: record 3 fails any-of on a and
    // b when its 4 is outside the range on a.
    const Case cases[] = {
        {"no ranges", {}, {}, {1, 1, 1, 1}},
        {"an emptied all-of list counts as none", {{"a", {}}}, {}, {1, 1, 1, 1}},
        {"all-of on a", {{"a", {{1, 1}}}}, {}, {1, 0, 0, 0}},
        {"all-of: some range of the column holds the value", {{"a", {{0, 1}, {3, 3}}}}, {}, {1, 0, 1, 0}},
        {"all-of on two columns: both must be met", {{"a", {{1, 1}}}, {"b", {{20, 20}}}}, {}, {0, 0, 0, 0}},
        {"all-of on two columns, met by record 1", {{"a", {{1, 2}}}, {"b", {{20, 20}}}}, {}, {0, 1, 0, 0}},
        {"all-of on two columns, met by all", {{"a", {{1, 4}}}, {"b", {{10, 30}}}}, {}, {1, 1, 1, 1}},
        {"all-of holds back no record without a cell", {{"b", {{100, 200}}}}, {}, {0, 0, 0, 1}},
        {"any-of on a", {}, {{"a", {{1, 1}}}}, {1, 0, 0, 0}},
        {"any-of on two columns: either is enough", {}, {{"a", {{1, 1}}}, {"b", {{20, 20}}}}, {1, 1, 0, 0}},
        {"any-of on two columns, met by none", {}, {{"a", {{5, 9}}}, {"b", {{0, 0}}}}, {0, 0, 0, 0}},
        {"any-of on two columns, several ranges", {}, {{"a", {{0, 0}, {4, 4}}}, {"b", {{30, 40}}}}, {0, 0, 1, 1}},
        // Only the column a record has no cell on carries any-of ranges: nothing holds that record back.
        {"any-of only on b", {}, {{"b", {{10, 10}}}}, {1, 0, 0, 1}},
        {"any-of only on c", {}, {{"c", {{1, 1}}}}, {0, 1, 1, 1}},
        {"all-of on a, any-of on b and c", {{"a", {{1, 3}}}}, {{"b", {{20, 30}}}, {"c", {{0, 0}}}}, {1, 1, 1, 0}},
        {"emptied any-of lists count as none", {{"a", {{1, 3}}}}, {{"b", {}}, {"c", {}}}, {1, 1, 1, 0}},
        {"all-of and any-of on one column", {{"a", {{1, 3}}}}, {{"a", {{4, 4}}}}, {0, 0, 0, 0}},
        {"all-of on c, any-of on b", {{"c", {{0, 0}}}}, {{"b", {{30, 30}}}}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both maps are replaced whole, so a column ranged in one case has no ranges left in the
        // next.
        app.allOfRanges = c.allOf;
        app.anyOfRanges = c.anyOf;
        EXPECT_EQ(recordsPassing(app), c.passes);
    }
}

TEST_F(Queries, ExactValueTextGivesTheFirstCellWithThatValue)
{
    // The cells 1.50 and 1.5 have the same value but different texts, which shows that the first
    // one in file order answers. Column e is named in the header but has no cells.
    loadCsv(app, "v,c,e\n1.50,x\n2,y\n1.5,x\n");
    struct Case {
        const char* name;
        double value;
        const char* text;
    };
    // Categories are looked up by code, so 0 finds x and 1 finds y. A column without cells and a
    // name that is no column give the same answer.
    const Case cases[] = {
        {"v", 1.5, "1.50"}, {"v", 2, "2"},       {"v", 1.6, "Not found"}, {"v", -1, "Not found"},
        {"c", 0, "x"},      {"c", 1, "y"},       {"c", 2, "Not found"},   {"e", 0, "Not found"},
        {"z", 0, "Not found"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exactValueText(app, c.name, c.value), c.text) << "column " << c.name << ", value " << c.value;
    }
    // The labels at the axis ends ask with the column's minimum and maximum.
    EXPECT_EQ(exactValueText(app, "v", app.columnRanges.at("v").min), "1.50");
    // Reading with at() adds no key, and throws if the column has no range.
    EXPECT_EQ(exactValueText(app, "v", app.columnRanges.at("v").max), "2");
}

TEST_F(Queries, NearestCategoryTextPrefersTheEarliestStrictlyNearerCell)
{
    // Only cat has cells on all five lines; the other columns end after the second, and e has
    // none. The second x in cat takes the code of the first.
    loadCsv(app,
            "cat,down,zeros,far,tie,e\n"
            "w,2,0,5,6\n"
            "x,1,0.0,6,4\n"
            "y\n"
            "x\n"
            "z\n");
    struct Case {
        const char* name;
        double value;
        const char* text;
    };
    // The start at -1.0 takes part like a cell without text. For zeros at -0.5 it is 0.5 away and
    // so is the cell 0, so nothing is found; at -0.4 the distances are 0.6 and 0.4, and the cell
    // wins. For far, 2.1 is 3.1 from the start but 2.9 from 5. In tie, 6 and 4 are both 1 away
    // from 5, and 6 stands first.
    const Case cases[] = {
        // Codes w 0, x 1, y 2, z 3: 1.5 is as near to x as to y, and x comes first.
        {"cat", 1.5, "x"},
        {"cat", 2.5, "y"},
        {"cat", 2.6, "z"},
        {"cat", 7, "z"},
        {"down", 1.5, "2"},
        {"down", 1.2, "1"},
        // The textless start at -1.0 is beaten only by a strictly nearer cell.
        {"zeros", -0.6, "Not found"},
        {"zeros", -0.5, "Not found"},
        {"zeros", -0.4, "0"},
        {"zeros", 0, "0"},
        {"far", 0, "Not found"},
        {"far", 2.1, "5"},
        {"far", 5.5, "5"},
        {"far", 100, "6"},
        {"tie", 5, "6"},
        {"e", 0, "Not found"},
        {"missing", 0, "Not found"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearestCategoryText(app, c.name, c.value), c.text) << "column " << c.name << ", value " << c.value;
    }
}

TEST_F(Queries, ValuePercentPlacesValuesBetweenMinimumAndMaximum)
{
    // Column t has cells on two lines only, so it spans 0 to 3. Column k has no span to divide by.
    loadCsv(app, "v,c,k,t\n10,x,7,0\n20,y,7,3\n30,z,7\n");
    struct Case {
        const char* name;
        double value;
        double percent;
    };
    // Values outside the column are not clamped: on v, 0 gives (0 - 10) / 20 * 100 = -50, and 40
    // gives 150. An unknown column gives -1.
    const Case cases[] = {
        {"v", 10, 0},
        {"v", 30, 100},
        {"v", 20, 50},
        {"v", 0, -50},
        {"v", 40, 150},
        {"c", 1, 50},
        // Subtract, divide, then multiply: 1 / 3 * 100, not 100 / 3.
        {"t", 1, 33.33333333333333},
        // A column whose values are all equal stands at the middle.
        {"k", 7, 50},
        {"k", 0, 50},
        {"missing", 10, -1},
    };
    for (const Case& c : cases) {
        // The comparison has no tolerance, so a change in the order of the arithmetic can fail the
        // test by the last digit.
        EXPECT_EQ(valuePercent(app, c.name, c.value), c.percent) << "column " << c.name << ", value " << c.value;
    }
}

TEST_F(Queries, ValueAtPercentDividesTheSpanFirst)
{
    struct Case {
        ColumnRange range;
        double percent;
        double value;
    };
    // For [0,3] at 11, 3 / 100 * 11 gives 0.32999999999999996, where 3 * 11 / 100 would give 0.33.
    // A range without span gives its minimum at 40 percent.
    const Case cases[] = {
        {{0, 200}, 30, 60},
        {{10, 30}, 50, 20},
        {{0, 3}, 11, 0.32999999999999996},
        {{7, 7}, 40, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueAtPercent(c.range, c.percent), c.value)
            << "[" << c.range.min << ", " << c.range.max << "] at " << c.percent;
    }
}

TEST_F(Queries, LookupsOfUnknownNamesAddNoKey)
{
    loadCsv(app, "a\n1\n");
    // Taken after loading, so the keys made for column a are already in the count.
    const std::size_t keys = keyCount(app);
    EXPECT_EQ(exactValueText(app, "ghost", 1), "Not found");
    EXPECT_EQ(nearestCategoryText(app, "ghost", 1), "Not found");
    EXPECT_EQ(valuePercent(app, "ghost", 1), -1.0);
    EXPECT_FALSE(isFlipped(app, "ghost"));
    // Column a has no range list, so this also covers the filter's lookups of a column without
    // ranges.
    EXPECT_EQ(recordsPassing(app), std::vector<std::uint8_t>{1});
    EXPECT_EQ(keyCount(app), keys);
    EXPECT_EQ(app.columns.count("ghost"), 0u);
}
