// selection_test - the records that pass the ranges written back out: header, cells, empty fields, bytes

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

// Parses small CSV texts, sets ranges and axis states on the Application, and compares the whole
// text that selectionCsv returns with the expected one. A case gives its ranges by column name: a
// record has to satisfy every all-of column that has ranges, and at least one of the any-of
// columns when there are such. Hidden and flipped axes are set as well, to show that they change
// neither the filtering nor the output. A second test checks that columns are written in header
// order whatever happens to the axes.
struct SelectionCase {
    const char* label;
    std::string csv;
    RangeMap allOf;
    RangeMap anyOf;
    std::vector<std::string> hidden;
    std::vector<std::string> flipped;
    std::string expected;
};

class Selection : public InWorkingDirectory {};

}  // namespace

// Cells are stored column by column without gaps, so a record is the cells at the same position in
// each column. In the first case the line "4,5" adds nothing to c, which then holds 3 and 8; the 8
// is written with the second record and the third ends in an empty field.
TEST_F(Selection, WritesTheHeaderAndEveryPassingRecordAsTheViewerHoldsThem)
{
    // With the header "a,b,a", column a takes two cells from each line: 1, 3, 4, 6 against 2, 5 in
    // b. The longest column sets the number of records, so two lines come back as four. Ranges
    // include both ends, so {1, 1} holds exactly 1.
    const SelectionCase cases[] = {
        {"short line: the last column's cells move up", "a,b,c\n1,2,3\n4,5\n6,7,8\n", {}, {}, {}, {},
         "a,b,c\n1,2,3\n4,5,8\n6,7,\n"},
        {"an empty field moves the fields after it left", "p,q,s\n1,,3\n4,5,6\n", {}, {}, {}, {},
         "p,q,s\n1,3,6\n4,5,\n"},
        {"a repeated name is one column, named where it first stands", "a,b,a\n1,2,3\n4,5,6\n", {}, {}, {}, {},
         "a,b\n1,2\n3,5\n4,\n6,\n"},
        {"bytes of 128 and more, kept as they are", "n\xC3\xA9m,\xFF\n\xE8\x9A,x\xBE\n", {}, {}, {}, {},
         "n\xC3\xA9m,\xFF\n\xE8\x9A,x\xBE\n"},
        {"a lone carriage return stays in its field, which is quoted; CR LF ends become LF",
         "a,b\r\nx\ry,2\r\n3\r,4\r\n", {}, {}, {}, {}, "a,b\n\"x\ry\",2\n\"3\r\",4\n"},
        {"a field holding a quote is quoted with its quotes doubled, the others stay as they are",
         "name,age\n\"Smith, John\",42\n\"a, b\",7\n", {}, {}, {}, {},
         "name,age\n\"\"\"Smith\",\" John\"\"\"\n\"\"\"a\",\" b\"\"\"\n"},
        {"blanks alone on their line are quoted, beside another field they are not", " \n\t\n", {}, {}, {}, {},
         "\" \"\n\"\t\"\n"},
        {"blanks beside another field stay as they are", "a, \n\t,1\n", {}, {}, {}, {}, "a, \n\t,1\n"},
        {"a name holding a quote or a carriage return is quoted too", "\"k\",x\ry,z\n1,2,3\n", {}, {}, {}, {},
         "\"\"\"k\"\"\",\"x\ry\",z\n1,2,3\n"},
        {"fields beyond the header go nowhere", "a\n1,2\n3\n", {}, {}, {}, {}, "a\n1\n3\n"},
        {"header only", "a,b\n", {}, {}, {}, {}, "a,b\n"},
        {"an empty file has no columns: an empty header line", "", {}, {}, {}, {}, "\n"},
        {"no record passes: the header alone", "a,b\n1,2\n3,4\n", {{"a", {{5, 9}}}}, {}, {}, {}, "a,b\n"},
        {"every record passes ranges that hold them all", "a,b\n1,2\n3,4\n", {{"a", {{1, 3}}}}, {{"b", {{2, 4}}}},
         {}, {}, "a,b\n1,2\n3,4\n"},
        {"all-of range on a hidden axis still filters", "a,b\n1,2\n3,4\n5,6\n", {{"b", {{3, 6}}}}, {}, {"b"}, {},
         "a,b\n3,4\n5,6\n"},
        {"any-of ranges on a flipped and a hidden axis: either is enough", "a,b\n1,20\n2,30\n3,40\n",
         {}, {{"a", {{1, 1}}}, {"b", {{40, 50}}}}, {"b"}, {"a"}, "a,b\n1,20\n3,40\n"},
        {"all-of ranges on two columns must both hold", "a,b\n1,1\n1,2\n2,2\n", {{"a", {{1, 1}}}, {"b", {{2, 2}}}},
         {}, {}, {"a", "b"}, "a,b\n1,2\n"},
        {"an all-of list with two ranges holds a value in either", "a\n1\n2\n3\n", {{"a", {{1, 1}, {3, 3}}}}, {},
         {}, {}, "a\n1\n3\n"},
        {"all-of and any-of together", "a,b\n1,7\n2,8\n3,9\n", {{"a", {{2, 3}}}}, {{"b", {{7, 8}}}}, {}, {},
         "a,b\n2,8\n"},
        {"a categorical column's range is in codes", "k,v\nx,1\ny,2\nx,3\nz,4\n", {{"k", {{0, 0}}}}, {}, {}, {},
         "k,v\nx,1\nx,3\n"},
        {"a record without a cell on the ranged column is not held back", "a,b\n1,5\n2\n3,9\n", {{"b", {{5, 5}}}},
         {}, {}, {}, "a,b\n1,5\n3,\n"},
        {"an emptied range list counts as none", "a\n1\n2\n", {{"a", {}}}, {{"a", {}}}, {}, {}, "a\n1\n2\n"},
    };
    // Each case gets a new Application, so no range, hidden axis or flip carries over to the next.
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.label);
        Application app;
        parseDataFile(app, c.csv);
        for (const auto& [name, ranges] : c.allOf) app.allOfRanges[name] = ranges;
        for (const auto& [name, ranges] : c.anyOf) app.anyOfRanges[name] = ranges;
        // Slots are found by name after the parse, since the axes come from the header just read.
        // A name without a slot would hide nothing and raise no error.
        for (AxisSlot& slot : app.axes) {
            for (const std::string& name : c.hidden) {
                if (slot.name == name) slot.visible = false;
            }
        }
        for (const std::string& name : c.flipped) app.flipped[name] = true;
        // Comparing the full text also checks the order of records, the quoting and the last line
        // end.
        EXPECT_EQ(selectionCsv(app), c.expected);
    }
}

TEST_F(Selection, ColumnNamesKeepTheHeadersOrderNotTheNameOrder)
{
    Application app;
    parseDataFile(app, "b,a,c,a,b\n");
    // Repeats are dropped and the first place counts, so five header fields give three names.
    // Sorted names would start with a, which is why the header starts with b.
    EXPECT_EQ(columnNamesInFileOrder(app), (std::vector<std::string>{"b", "a", "c"}));
    // Swaps, hiding and Reverse change the axes, not the file's order.
    std::swap(app.axes.front(), app.axes.back());
    // The middle slot is hidden after the outer two were swapped, so a header built from the
    // visible axes would differ from the expected one in both order and number of names.
    app.axes[1].visible = false;
    EXPECT_EQ(selectionCsv(app), "b,a,c\n");
}
