// table_check_test - what the one pass over a table reports, on a table of small files

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "check_agreement.h"
#include "child_process.h"
#include "facts_report.h"
#include "fixture.h"
#include "expected_table.h"
#include "launcher.h"

namespace {

std::string finding(const char* name, const LineFinding& f)
{
    if (f.count == 0) return "";
    return std::string(" | ") + name + "=" + std::to_string(f.count) + "@" + std::to_string(f.firstLine);
}

// The facts in one line, so a row of the table can state them all.
std::string summary(const TableFacts& facts)
{
    // An empty file ends here, without the header and record counts. That keeps it apart from a
    // file whose first line is empty, which reads "header=0 records=0".
    if (facts.empty) return "empty";
    std::string text = "header=" + std::to_string(facts.headerFields) + " records=" + std::to_string(facts.records);
    if (facts.byteOrderMark) text += " | bom";
    if (facts.otherSeparator == ';') text += " | separator=;";
    if (facts.otherSeparator == '\t') text += " | separator=tab";
    if (facts.headerOnly) text += " | headerOnly";
    // Duplicates get a loop of their own so that they stand before the line findings, while the
    // kinds of the columns follow after them. The expected strings depend on this order:
    // "duplicate k*2 | categorical k 1/2 x@2*1".
    for (const CheckedColumn& c : facts.columns) {
        if (c.places > 1) text += " | duplicate " + c.name + "*" + std::to_string(c.places);
    }
    text += finding("emptyFields", facts.emptyFields) + finding("emptyLast", facts.emptyLastFields) +
            finding("short", facts.shortLines) + finding("long", facts.longLines) +
            finding("quotedCommas", facts.quotedCommas);
    // A column appears here if some value does not begin with a digit, or if digits begin them all
    // but more text follows a number. A column of plain numbers adds nothing, and neither does one
    // without values, where both counts are 0.
    for (const CheckedColumn& c : facts.columns) {
        const std::string counts = std::to_string(c.digitValues) + "/" + std::to_string(c.values);
        // One value that does not begin with a digit is enough. For the values 1, -5 and 2 the
        // counts are 2/3, so the column is categorical, and -5 is counted under numberLike as
        // well.
        if (c.digitValues < c.values) {
            text += " | categorical " + c.name + " " + counts;
            if (c.numberLikeValues > 0) text += " numberLike=" + std::to_string(c.numberLikeValues);
            for (const CountedExample& other : c.examples) {
                text += " " + other.example.text + "@" + std::to_string(other.example.line) + "*" +
                        std::to_string(other.count);
            }
        }
        // In a categorical column the values with text after their number are just counted, since
        // no number is read from them. With 2024-01-05 and "Jan 5" in one column, the first gives
        // rest=1 and the second is the example.
        if (c.restValues > 0 && c.digitValues < c.values) text += " rest=" + std::to_string(c.restValues);
        if (c.restValues > 0 && c.digitValues == c.values) {
            // A stream prints 19 as "19", where std::to_string would give "19.000000" for a
            // double. Its default of six significant digits still holds the longest number in the
            // table, 123456.
            std::ostringstream number;
            number << c.restNumber;
            text += " | rest " + c.name + " " + std::to_string(c.restValues) + "/" + std::to_string(c.values);
            // Calling front() on an empty container is undefined, so the example is left out when
            // there is none.
            if (!c.examples.empty()) {
                const TableExample& example = c.examples.front().example;
                text += " " + example.text + "@" + std::to_string(example.line) + "=" + number.str();
            }
        }
    }
    return text;
}

// One table and the summary() text expected for it. Three tests share the rows: the check of bytes
// in memory, the check of a file, and the comparison with the loader. A new row therefore has to
// hold for all three.
struct TableCase {
    const char* label;
    std::string bytes;
    std::string facts;
};

const TableCase tableCases[] = {
    {"numbers only", "a,b\n1,2\n3,4\n", "header=2 records=2"},
    {"CR LF line ends", "a,b\r\n1,2\r\n3,4\r\n", "header=2 records=2"},
    {"no line feed at the end", "a,b\n1,2\n3,4", "header=2 records=2"},
    {"an empty line is no record", "a,b\n1,2\n\n3,4\n", "header=2 records=2"},
    {"a line of commas is no record", "a,b\n1,2\n,,\n", "header=2 records=1"},
    {"empty fields move values left", "p,q,s\n1,,3\n4,5,6\n7,,9\n", "header=3 records=3 | emptyFields=2@2"},
    {"a leading empty field", "a,b\n,1,2\n", "header=2 records=1 | emptyFields=1@2"},
    {"an empty field beyond the last column moves nothing onto one", "a,b\n1,2,,3\n", "header=2 records=1 | long=1@2"},
    {"an empty field that moves a value onto the last column", "a,b\n1,,3\n", "header=2 records=1 | emptyFields=1@2"},
    {"a trailing comma changes nothing", "a,b\n1,2,\n", "header=2 records=1"},
    {"fewer fields", "a,b,c\n1,2,3\n1,2\n4,5\n", "header=3 records=3 | short=2@3"},
    {"fewer fields, ended by a comma: empty last fields", "a,b,c\n1,2,\n", "header=3 records=1 | emptyLast=1@2"},
    {"empty last fields and an empty one before", "a,b,c,d\n1,,2,,\n", "header=4 records=1 | emptyFields=1@2"},
    {"an empty last field of a line as long as the header", "a,b\n1,2,,\n", "header=2 records=1"},
    {"more fields", "a,b\n1,2,3\n4,5\n6,7,8,9\n", "header=2 records=3 | long=2@2"},
    {"a minus sign makes a column categorical", "n,m\n1,x\n-5,y\n2,z\n",
     "header=2 records=3 | categorical n 2/3 numberLike=1 -5@3*1 | categorical m 0/3 x@2*1"},
    {"NA, a blank, a date in words", "v,w,d\n1,2,2024-01-05\nNA, 3,Jan 5\n",
     "header=3 records=2 | categorical v 1/2 NA@3*1 | categorical w 1/2 numberLike=1  3@3*1 | categorical d 1/2 Jan 5@3*1 "
     "rest=1"},
    {"a quoted field holding a comma", "name,v\n\"Smith, J\",1\n\"a\",2\n",
     "header=2 records=2 | long=1@2 | quotedCommas=1@2 | categorical name 0/2 \"Smith@2*1 | categorical v 1/2  J\"@2*1"},
    {"quotes without a comma", "a\n\"1\"\n", "header=1 records=1 | categorical a 0/1 \"1\"@2*1"},
    {"a byte-order mark", "\xEF\xBB\xBF" "a,b\n1,2\n", "header=2 records=1 | bom"},
    {"semicolons", "a;b;c\n1;2;3\n", "header=1 records=1 | separator=; | rest a;b;c 1/1 1;2;3@2=1"},
    {"tabs", "a\tb\n1\t2\n", "header=1 records=1 | separator=tab | rest a\tb 1/1 1\t2@2=1"},
    {"a semicolon beside commas is a text", "a;b,c\n1,2\n", "header=2 records=1"},
    {"one column", "a\n1\n", "header=1 records=1"},
    {"a duplicate name", "x,y,x\n1,2,3\n", "header=3 records=1 | duplicate x*2"},
    {"a duplicate name takes the values of both places", "k,k\n1,x\n",
     "header=2 records=1 | duplicate k*2 | categorical k 1/2 x@2*1"},
    {"names differ by a blank", "x, x\n1,2\n", "header=2 records=1"},
    {"empty file", "", "empty"},
    {"header only", "a,b\n", "header=2 records=0 | headerOnly"},
    {"header only without a line feed", "a,b", "header=2 records=0 | headerOnly"},
    {"an empty first line", "\n1,2\n", "header=0 records=0"},
    {"a line feed alone", "\n", "header=0 records=0"},
    {"an empty header field", "a,,b\n1,2\n", "header=2 records=1 | emptyFields=1@1"},
    // Commas are searched eight bytes at a time: fields across and at the ends of those words.
    {"long fields across eight-byte words", "alpha,beta,gamma,delta,epsilon\n1234567,12345678,,123456789,x,\n",
     "header=5 records=1 | emptyFields=1@2 | categorical delta 0/1 x@2*1"},
    {"commas at the ends of words", "abcdefg,bcdefgh,cdefghi\n1234567,1234567,,,,,,,,\n1234567,1234567,123456z\n",
     "header=3 records=2 | emptyLast=1@2 | rest cdefghi 1/1 123456z@3=123456"},
    {"a quoted comma in a long line", "aaaaaaaaaaaa,bbbbbbbbbbbbbbb\n\"Doe, Jane Elizabeth\",12345678901234\n",
     "header=2 records=1 | long=1@2 | quotedCommas=1@2 | categorical aaaaaaaaaaaa 0/1 \"Doe@2*1 | categorical "
     "bbbbbbbbbbbbbbb 0/1  Jane Elizabeth\"@2*1"},
    {"carriage returns alone end no line", "a,b\r1,2\r", "header=3 records=0 | headerOnly"},
    // Values read by their leading number, and the values that make a column categorical.
    {"dates, times and units are read by their numbers", "d,t,w\n19-Sep-03,12:30,12kg\n2004-03-05,9:05,7\n",
     "header=3 records=2 | rest d 2/2 19-Sep-03@2=19 | rest t 2/2 12:30@2=12 | rest w 1/2 12kg@2=12"},
    {"plain numbers of every form are no note", "a\n1\n1.\n1.5\n1e3\n1.E-3\n007\n", "header=1 records=6"},
    {"the same text counted, more values than are named",
     "v\n1\nNA\n2\n-1.5\nNA\n3\n?\n4\nn/a\n5\n6\n",
     "header=1 records=11 | categorical v 6/11 numberLike=1 NA@3*2 -1.5@5*1 ?@8*1"},
    {"a column of words names its first word only", "s,n\nsetosa,1\nvirginica,2\nsetosa,3\n",
     "header=2 records=3 | categorical s 0/3 setosa@2*2"},
    {"a repeated name's places are one column in line order", "k,k\n1x,2\n3,4y\n",
     "header=2 records=2 | duplicate k*2 | rest k 2/4 1x@2=1"},
    {"a column that turns categorical is not read by numbers", "a\n1kg\nx\n",
     "header=1 records=2 | categorical a 1/2 x@3*1 rest=1"},
};

}  // namespace

// The whole summary is compared as one string, so a finding that should not be there fails a row
// just as a missing one does.
TEST(TableCheck, ReportsWhatTheViewerWillReadDifferently)
{
    for (const TableCase& c : tableCases) {
        SCOPED_TRACE(c.label);
        // The second argument asks for example texts of every column. Without it they are kept for
        // the columns the notes name, which would tie these rows to the limit on named columns.
        EXPECT_EQ(summary(checkTable(c.bytes, true)), c.facts);
    }
}

// Compares the complete list of notes, so their wording, number and order are all fixed here. An
// empty list states that a table deserves no remark.
TEST(TableCheck, DescribesEachFindingInPlainWords)
{
    struct Case {
        const char* label;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The long value is 39 letters and then a character of two bytes in UTF-8. A cut at 40 bytes
    // would split that character, so the text ends after 39. The closing words of a note depend on
    // the other values: "are numbers" if they are plain numbers, "begin with a digit" if some,
    // such as 1990-01-01, have more after the number.
    const Case cases[] = {
        {"nothing to say", "a,b\n1,2\n", {}},
        {"one empty field",
         "p,q\n1,,2\n",
         {"1 line has an empty field, the first at line 2: the viewer drops empty fields, so the values after them "
          "move left and those records join values of different columns"}},
        {"short and long lines",
         "a,b,c\n1,2,3\n1\n2\n1,2,3,4\n",
         {"2 lines have fewer fields than the header's 3, the first at line 3: the last columns get no value from "
          "them, so from there on their records join values of different lines",
          "1 line has more fields than the header's 3, the first at line 5: the viewer drops the values after the "
          "last column"}},
        {"a mixed column",
         "v\n1\n2\nNA\n",
         {"column \"v\" is categorical because of \"NA\" (1 value); the others are numbers"}},
        {"values that make a column categorical, named and counted",
         "bill_length_mm\n39.1\nNA\n-1.5\n40.3\nNA\n",
         {"column \"bill_length_mm\" is categorical because of \"NA\" (2 values) and \"-1.5\" (1); the others are "
          "numbers"}},
        {"more values than are named",
         "v\n1\nNA\n2\n?\n3\nn/a\n4\n-\n5\nNA\n",
         {"column \"v\" is categorical because of \"NA\" (2 values), \"?\" (1), \"n/a\" (1) and 1 more value that "
          "does not begin with a digit; the others are numbers"}},
        {"negative numbers alone", "t\n-1\n-2\n",
         {"column \"t\" is categorical because of \"-1\" (1 value) and \"-2\" (1)"}},
        {"numbers after a blank, as after a comma and a blank", "a, b\n1, 2\n3, 4\n",
         {"column \" b\" is categorical because of \" 2\" (1 value) and \" 4\" (1)"}},
        {"dates among words", "when\nDate\n1990-01-01\n1990-02-01\n",
         {"column \"when\" is categorical because of \"Date\" (1 value); the others begin with a digit"}},
        {"a column of words is meant to be categorical", "species,n\nsetosa,1\nvirginica,2\n", {}},
        {"a long value is cut at a character",
         "t\n1\n" + std::string(39, 'x') + "ľ and more\n",
         {"column \"t\" is categorical because of \"" + std::string(39, 'x') +
          "...\" (1 value); the others are numbers"}},
        {"a date, a time, a unit, read by their leading numbers", "Date,At,Mass\n19-Sep-03,12:30,12kg\n20-Sep-03,9:15,7\n",
         {"column \"Date\" is read by each value's leading number: \"19-Sep-03\" reads as 19 (2 of 2 values); as dates "
          "or times they sort by their first number",
          "column \"At\" is read by each value's leading number: \"12:30\" reads as 12 (2 of 2 values); as dates or "
          "times they sort by their first number",
          "column \"Mass\" is read by each value's leading number: \"12kg\" reads as 12 (1 of 2 values)"}},
        {"an empty last field",
         "Name,Age,Note,Extra\nCid,7.25,NA,\nAda,8,ok,x\n",
         {"1 line ends with empty fields, the first at line 2: the viewer drops empty fields, so those columns get no "
          "value from them and their later values move up to earlier records"}},
        {"byte-order mark, semicolons", "\xEF\xBB\xBF" "a;b\n1;2\n",
         {"the file begins with a UTF-8 byte-order mark: the viewer keeps its three bytes as the start of the first "
          "column name",
          "the header is one single field holding semicolons: the viewer separates fields by commas only, so the "
          "whole table is one column",
          "column \"\xEF\xBB\xBF" "a;b\" is read by each value's leading number: \"1;2\" reads as 1 (1 of 1 value)"}},
        {"duplicate and header only", "d,d,e",
         {"the column name \"d\" stands 2 times in the header: the viewer makes one column of it, with one axis per "
          "place, and that column takes the values of all 2 places",
          "the file has a header but no records: the axes will have nothing to show"}},
        {"empty", "", {"the file is empty: the viewer will show no columns and no records"}},
        {"no names", "\n1\n", {"line 1 holds no column names: the viewer will show no columns and ignore every record"}},
        {"quoted comma", "a,b,c\n\"x,y\",1\n",
         {"1 line has a quoted field holding a comma, the first at line 2: the viewer knows no quoting, so the comma "
          "splits the field and the quotes stay in the values"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Here checkTable() gets its default second argument, so the notes must manage with the
        // texts of the columns they name.
        EXPECT_EQ(describeTable(checkTable(c.bytes)), c.lines);
    }
}

using TableCheckFile = InWorkingDirectory;

// Runs the shared rows through a real file and compares with the check of the same bytes in
// memory. Content and modification time are taken again afterwards, which shows whether the check
// wrote to the file.
TEST_F(TableCheckFile, ReadsTheFileAsItsBytesAndLeavesItUnchanged)
{
    for (const TableCase& c : tableCases) {
        SCOPED_TRACE(c.label);
        writeFile("t.csv", c.bytes);
        // Read-only mode makes a check that opens the file for writing fail for an ordinary user.
        // Root is not held back by it, and for that user the comparisons of bytes and time below
        // still tell.
        ASSERT_EQ(chmod("t.csv", 0444), 0);
        struct stat before {};
        ASSERT_EQ(stat("t.csv", &before), 0);
        TableFacts facts;
        std::string error;
        ASSERT_TRUE(checkTableFile("t.csv", facts, error)) << error;
        // The file's facts are those of its bytes, of the columns the notes name.
        EXPECT_EQ(summary(facts), summary(checkTable(c.bytes)));
        // The two sides keep texts of different sets of columns on purpose: the file's facts come
        // from the default, the others from all columns. The notes have to be the same from both.
        EXPECT_EQ(describeTable(facts), describeTable(checkTable(c.bytes, true)));
        struct stat after {};
        ASSERT_EQ(stat("t.csv", &after), 0);
        EXPECT_EQ(readFile("t.csv"), c.bytes);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        // Seconds alone would miss a write within the same second as the creation of the file,
        // which is likely in a loop this quick.
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        // The next round writes the same name, and a file of mode 0444 could not be opened for
        // that by an ordinary user. Removing it takes write permission on the directory, not on
        // the file.
        std::filesystem::remove("t.csv");
    }
}

// A missing file is reported with the system's own words for the error. Opening a directory for
// reading succeeds on POSIX systems, so that refusal needs a text of its own.
TEST_F(TableCheckFile, SaysWhyAFileCannotBeChecked)
{
    std::filesystem::create_directory("dir");
    struct Case {
        const char* path;
        std::string error;
    };
    const Case cases[] = {{"missing.csv", "No such file or directory"}, {"dir", "not a regular file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Facts and error are new in each round, so a message left from the previous path cannot
        // satisfy the comparison.
        TableFacts facts;
        std::string error;
        EXPECT_FALSE(checkTableFile(c.path, facts, error));
        EXPECT_EQ(error, c.error);
    }
}

// Tests the note twice over: first its exact text, then its number and count against what the
// loader makes of the same bytes. If the loader's reading of numbers changes, the second half
// fails even where the expected texts were not touched.
TEST(TableCheck, NamesValuesReadByTheirLeadingNumberAsTheLoaderReadsThem)
{
    struct Case {
        const char* label;
        std::string bytes;
        // The line of the one column, empty when it gets none.
        std::string line;
    };
    const std::string prefix = "column \"v\" is read by each value's leading number: ";
    const std::string dateHint = "; as dates or times they sort by their first number";
    // Every table has the one column v, so at most one note is expected. The count in brackets
    // leaves out plain numbers: of 12:30, 09:05:59 and 7, two have more after their number, hence
    // "2 of 3 values". The hint about dates stands for digits parted by hyphens, slashes or
    // colons, while 05.03.2004 reads as the fraction 5.03 and gets none.
    const Case cases[] = {
        {"a day, a month's name, a year", "v\n19-Sep-03\n22-Sep-03\n",
         prefix + "\"19-Sep-03\" reads as 19 (2 of 2 values)" + dateHint},
        {"year first", "v\n2004-03-05\n2004-03-08\n",
         prefix + "\"2004-03-05\" reads as 2004 (2 of 2 values)" + dateHint},
        {"month, day and year with slashes", "v\n03/05/2004\n12/31/2003\n",
         prefix + "\"03/05/2004\" reads as 3 (2 of 2 values)" + dateHint},
        {"a date with points reads its day and month as a fraction", "v\n05.03.2004\n",
         prefix + "\"05.03.2004\" reads as 5.03 (1 of 1 value)"},
        {"times", "v\n12:30\n09:05:59\n7\n", prefix + "\"12:30\" reads as 12 (2 of 3 values)" + dateHint},
        {"units, with and without a blank", "v\n12kg\n2.5 m\n3\n", prefix + "\"12kg\" reads as 12 (2 of 3 values)"},
        {"percent", "v\n3.5%\n10%\n", prefix + "\"3.5%\" reads as 3.5 (2 of 2 values)"},
        {"a thousands separator of points", "v\n1.234.567\n", prefix + "\"1.234.567\" reads as 1.234 (1 of 1 value)"},
        {"a thousands separator of blanks", "v\n1 234\n", prefix + "\"1 234\" reads as 1 (1 of 1 value)"},
        {"an exponent with a unit after it", "v\n1.5E+3kg\n", prefix + "\"1.5E+3kg\" reads as 1500 (1 of 1 value)"},
        {"an e without digits is no exponent", "v\n2e\n7e-x\n", prefix + "\"2e\" reads as 2 (2 of 2 values)"},
        {"hexadecimal", "v\n0x1A\n0xff\n", prefix + "\"0x1A\" reads as 0 (2 of 2 values)"},
        {"beyond the range of doubles", "v\n1e999x\n",
         prefix + "\"1e999x\" reads as 1.7976931348623157e+308 (1 of 1 value)"},
        {"a version number", "v\n1.2.3\n", prefix + "\"1.2.3\" reads as 1.2 (1 of 1 value)"},
        {"exponents and points read whole", "v\n1e5\n1.\n2.5E-3\n007\n", ""},
        {"a leading plus makes the column categorical", "v\n+5\n6\n",
         "column \"v\" is categorical because of \"+5\" (1 value); the others are numbers"},
        {"a comma as thousands separator splits the value", "v\n1,234\n",
         "1 line has more fields than the header's 1, the first at line 2: the viewer drops the values after the "
         "last column"},
    };
    // One application serves all cases, so its dataset has to be cleared before each parse;
    // otherwise values of the previous case could enter the counts.
    Application app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::string> lines = describeTable(checkTable(c.bytes));
        EXPECT_EQ(lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
        // Cases without such a note have no number to compare: plain numbers, the leading plus and
        // the split thousands. The test of the size also keeps lines[0] from being read when there
        // is no line.
        if (lines.size() != 1 || lines[0].find(" reads as ") == std::string::npos) continue;
        // The number shown is the loader's value of the first value with more after its number, and the count
        // is the loader's count of them.
        clearDataset(app);
        parseDataFile(app, c.bytes);
        // at() throws when the loader made no column of that name, which fails the test instead of
        // comparing with a new empty column.
        const CellList& cells = app.columns.at("v");
        std::size_t rest = 0;
        const Cell* first = nullptr;
        for (const Cell& cell : cells) {
            // Counts what the note counts, the values with something after their number. For 12kg,
            // "2.5 m" and 3 that leaves rest at 2, with 12kg as the first.
            if (isPlainNumber(cell.text)) continue;
            ++rest;
            if (first == nullptr) first = &cell;
        }
        // Must be an ASSERT, as the pointer is followed a few lines below.
        ASSERT_NE(first, nullptr);
        // The 10 is the length of " reads as " with both its blanks, so the position is that of
        // the first digit. A change of that wording has to change this number too.
        const std::size_t at = lines[0].find(" reads as ") + 10;
        // strtod() stops at the blank before the bracket. The comparison is exact, so the note
        // must print enough digits to read back as the same double, as 1.7976931348623157e+308
        // does.
        EXPECT_EQ(std::strtod(lines[0].c_str() + at, nullptr), first->value);
        // The text searched for ends in " value" without the bracket, so it fits both "1 of 1
        // value)" and "2 of 3 values)".
        EXPECT_NE(lines[0].find(" (" + std::to_string(rest) + " of " + std::to_string(cells.size()) + " value"),
                  std::string::npos);
    }
}

// Names and values from the file end up in notes on a terminal, so control bytes must arrive as
// visible text such as \x1B. The column n holds 1 and 2 and gets no note, which leaves three.
TEST(TableCheck, PrintsTheFilesBytesOnlyAsTerminalSafeText)
{
    // A name that retitles the terminal, a value that clears it, a value whose NUL would cut a C string, a
    // number followed by a bell.
    const std::string bytes = std::string("\x1B]0;owned\x07,n,w,r\n") + "x\x1B[2J,1," + std::string("v\0tail", 6) +
                              ",5\x07m\n1,2,3,4\n";
    // The NUL inside the third value is part of the input because that string was built with its
    // length, 6. It has to come out as \x00 with "tail" still behind it.
    const std::vector<std::string> lines = describeTable(checkTable(bytes));
    const std::vector<std::string> expected = {
        "column \"\\x1B]0;owned\\x07\" is categorical because of \"x\\x1B[2J\" (1 value); the others are numbers",
        "column \"w\" is categorical because of \"v\\x00tail\" (1 value); the others are numbers",
        "column \"r\" is read by each value's leading number: \"5\\x07m\" reads as 5 (1 of 2 values)",
    };
    EXPECT_EQ(lines, expected);
    for (const std::string& line : lines) {
        // The cast matters where char is signed: a byte of 0x80 or above would be negative there
        // and count as less than 0x20. The range tested is the ASCII control characters with DEL,
        // whatever the exact wording of the notes.
        for (const char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << line;
    }
}

// The length of the report must depend on the kinds of findings, not on the number of columns.
// Both ends of each group are checked: the first named column and the line that counts the
// remaining ones.
TEST(TableCheck, AWideTableIsSummarisedInAFewLines)
{
    // 100,000 columns made categorical by a word among numbers, and 7 names given twice whose values have a
    // unit: the first few of each are named, the rest counted.
    std::string header;
    std::string records[2];
    // Header and records end in a comma, which adds no field, so the pieces can be joined without
    // treating the last one apart. Each of these columns holds x and 1 and is categorical because
    // of x.
    for (int i = 0; i < 100000; ++i) {
        header += "c" + std::to_string(i) + ",";
        records[0] += "x,";
        records[1] += "1,";
    }
    // Each name stands twice in a row, so its column takes four values: 3kg and 4 from the first
    // record, 5 and 6 from the second. One of them has a unit, hence "1 of 4 values" below.
    for (int i = 0; i < 7; ++i) {
        header += "r" + std::to_string(i) + ",r" + std::to_string(i) + ",";
        records[0] += "3kg,4,";
        records[1] += "5,6,";
    }
    const std::vector<std::string> lines = describeTable(checkTable(header + "\n" + records[0] + "\n" + records[1] + "\n"));
    // Three groups, each of describedColumns notes and one line for the rest. It is an ASSERT
    // because the lines below are picked by index.
    ASSERT_EQ(lines.size(), 3 * (describedColumns + 1));
    EXPECT_EQ(lines[0].substr(0, 25), "the column name \"r0\" stan");
    EXPECT_EQ(lines[describedColumns], "and the names of 2 more columns stand more than once in the header");
    EXPECT_EQ(lines[describedColumns + 1], "column \"c0\" is categorical because of \"x\" (1 value); the others are numbers");
    // The rest is the total less the named ones: 100000 - 5 = 99995 here, and 7 - 5 = 2 for the
    // names given twice.
    EXPECT_EQ(lines[2 * describedColumns + 1], "and 99995 more columns are categorical as well");
    EXPECT_EQ(lines[2 * describedColumns + 2],
              "column \"r0\" is read by each value's leading number: \"3kg\" reads as 3 (1 of 4 values)");
    EXPECT_EQ(lines.back(), "and 2 more columns are read by their values' leading numbers as well");
}

namespace {

// A table of about three mebibytes: three reads of the check.
std::string threeMebibytes()
{
    std::string bytes = "kind,size,note\n";
    for (int r = 0; bytes.size() < (std::size_t(3) << 20); ++r) {
        bytes += (r % 5 ? "a," : "b,") + std::to_string(r) + (r % 1000 == 999 ? ",,late\n" : ",1\n");
    }
    return bytes;
}

}  // namespace

// The check runs in a child process, so that a signal would end the child and show in its result
// instead of ending the tests. Reading a mapped file beyond its new end raises SIGBUS, for
// example. What is left of the file must be reported as a file of that length would be.
TEST_F(TableCheckFile, AFileCutShortOrFailingWhileCheckedEndsTheCheckWithoutASignal)
{
    const std::string bytes = threeMebibytes();
    writeFile("t.csv", bytes);
    // The meaning of n depends on the mode: the bytes added to the reported size, the size the
    // file is cut to, or the bytes read before the failure. A piece of 4096 belongs to the case
    // whose label names reads of that size.
    struct Case {
        const char* label;
        const char* mode;
        std::size_t n;
        std::size_t piece;
        int exitCode;
        std::string out;
    };
    // The expected output is computed from the shortened bytes, so the cut may fall in the middle
    // of a line, whose remainder then counts as a last line without line feed. 3 << 19 is 1572864
    // bytes, one and a half mebibytes, which lies inside the second read. After a failed read the
    // message is the whole output, with no facts of the part already read.
    const Case cases[] = {
        {"fstat reports a mebibyte more than the file holds", "grow", std::size_t(1) << 20, 0, 0,
         factsReport(checkTable(bytes))},
        {"cut to 5000 bytes by another process after reads of 4096", "truncate", 5000, 4096, 0,
         factsReport(checkTable(bytes.substr(0, 5000)))},
        {"cut inside the second read of a mebibyte", "truncate", (std::size_t(3) << 19), 0, 0,
         factsReport(checkTable(bytes.substr(0, std::size_t(3) << 19)))},
        {"a read that fails after 5000 bytes", "fail", 5000, 0, 1, "cannot check: Input/output error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Written again in each round because the truncating cases leave the file cut.
        writeFile("t.csv", bytes);
        const ChildEnd end =
            runChild({VINDRASOLEK_CHECK_CHILD, "t.csv"}, faultVariables(VINDRASOLEK_IO_FAULT_SHIM, "t.csv", c.mode, c.n, c.piece));
        EXPECT_EQ(end.signal, 0);
        EXPECT_EQ(end.exitCode, c.exitCode);
        EXPECT_EQ(end.out, c.out);
    }
}

// A header of columns places wide and three records, its columns of six kinds in turn: numbers, dates read
// by their leading number, numbers with one "NA", words, numbers under the name of the numbers four places
// before, and numbers with a unit.
std::string manyColumns(std::size_t places)
{
    // Header and records are built side by side, place by place, so all four lines have the same
    // number of fields.
    std::string header;
    std::string records[3];
    for (std::size_t p = 0; p < places; ++p) {
        // The comma goes before each field but the first, so no line ends in one.
        const char* const separator = p == 0 ? "" : ",";
        const std::size_t kind = p % 6;
        // A place of kind 4 takes the name of the place four before it: place 4 is named c0 and
        // place 10 is named c6. So one sixth of the places repeat a name, and names like c4 do not
        // occur at all.
        header += separator + std::string("c") + std::to_string(kind == 4 ? p - 4 : p);
        const char* const values[6][3] = {{"12", "7", "0.5"},   {"19-Sep-03", "2-Oct-03", "3-Oct-03"},
                                          {"1", "NA", "2"},     {"w", "x", "y"},
                                          {"3", "4", "5"},      {"12kg", "3kg", "4.5kg"}};
        for (int r = 0; r < 3; ++r) records[r] += separator + std::string(values[kind][r]);
    }
    return header + "\n" + records[0] + "\n" + records[1] + "\n" + records[2] + "\n";
}

// Measures the check in a child at two widths and divides the difference in peak memory by the
// difference in columns. The same runs also compare the counts in the report, so memory cannot be
// saved by losing findings.
TEST_F(TableCheckFile, MemoryPerColumnIsAFewBytesWhateverTheColumnsHold)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's runtime keeps freed memory for a while and shadows what is used.
    constexpr long long limitBytes = 64;
    std::printf("sanitizer build: the check's memory a column is bounded by %lld bytes, not the plain build's\n",
                limitBytes);
#else
    constexpr long long limitBytes = 16;
#endif
    // The peaks of two headers tell what a column costs beyond the fixed amount both take. The child tells
    // its own, which the memory of this process it was forked from does not swell.
    const std::size_t small = 300000;
    // Both widths are multiples of six, so the six kinds occur equally often and the divisions
    // below are exact.
    const std::size_t large = 1500000;
    long peaks[2] = {};
    for (const std::size_t places : {small, large}) {
        SCOPED_TRACE(places);
        writeFile("wide.csv", manyColumns(places));
        const ChildEnd end = runChild({VINDRASOLEK_CHECK_CHILD, "wide.csv", "--peak"}, {});
        EXPECT_EQ(end.exitCode, 0);
        // The search runs from the end because the report comes before the peak, and the 5 added
        // below is the length of "peak=".
        const std::size_t peakAt = end.out.rfind("peak=");
        ASSERT_NE(peakAt, std::string::npos);
        const long peak = std::strtol(end.out.c_str() + peakAt + 5, nullptr, 10);
        ASSERT_GT(peak, 0) << "no peak from /proc/self/status";
        // Every kind counted exactly, the first five of each named.
        const std::string sixth = std::to_string(places / 6 - describedColumns);
        // Two of the six kinds are read by their leading number, dates and units, which makes a
        // third of the places. At 300000 places that is 100000, less the 5 named: 99995. Repeated
        // names and columns with one NA make a sixth each: 50000 - 5 = 49995.
        const std::string third = std::to_string(places / 3 - describedColumns);
        // The header count is that of places, so the repeated names are included in it.
        EXPECT_EQ(end.out.substr(0, end.out.find('\n')), "header=" + std::to_string(places) + " records=3");
        EXPECT_NE(end.out.find("the column name \"c0\" stands 2 times in the header"), std::string::npos);
        EXPECT_NE(end.out.find("and the names of " + sixth + " more columns stand more than once in the header"),
                  std::string::npos);
        EXPECT_NE(end.out.find("column \"c2\" is categorical because of \"NA\" (1 value); the others are numbers"),
                  std::string::npos);
        EXPECT_NE(end.out.find("and " + sixth + " more columns are categorical as well"), std::string::npos);
        EXPECT_NE(end.out.find("column \"c1\" is read by each value's leading number: \"19-Sep-03\" reads as 19"),
                  std::string::npos);
        EXPECT_NE(end.out.find("column \"c5\" is read by each value's leading number: \"12kg\" reads as 12"),
                  std::string::npos);
        EXPECT_NE(end.out.find("and " + third + " more columns are read by their values' leading numbers as well"),
                  std::string::npos);
        // c3 holds words without a number among them, which deserves no note. The quotes are part
        // of the search so that a name such as c30 is not taken for it.
        EXPECT_EQ(end.out.find("\"c3\""), std::string::npos);
        // The comparison gives 0 for the small table and 1 for the large one, which is the index.
        peaks[places == large] = peak;
        std::printf("%zu columns: peak %ld KiB\n", places, peak);
    }
    // The peaks are in KiB, hence the factor 1024. A difference of 18750 KiB over the 1200000
    // additional columns gives 16 bytes each, exactly the limit of a plain build. Division drops
    // the fraction.
    const long long perColumn = (peaks[1] - peaks[0]) * 1024LL / static_cast<long long>(large - small);
    std::printf("about %lld bytes a column\n", perColumn);
    EXPECT_LE(perColumn, limitBytes);
}

// A check that held a whole line in memory would need a gigabyte here. The plain limit of 32 MiB
// is a thirty-second part of the file, which leaves room for buffers but not for the line.
TEST_F(TableCheckFile, MemoryIsFixedWhateverTheLengthOfALine)
{
    constexpr long long gigabyte = 1LL << 30;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's runtime keeps freed memory for a while and shadows what is used.
    constexpr long limitKilobytes = 512 * 1024;
    std::printf("sanitizer build: the check's peak is bounded by %ld KiB, not the plain build's\n", limitKilobytes);
#else
    constexpr long limitKilobytes = 32 * 1024;
#endif
    struct Case {
        const char* label;
        std::string start;
        std::string report;
    };
    // Files of one gigabyte, mostly a hole that reads as NUL bytes: the rest of a header or a value.
    const std::string nuls = "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00";
    // A NUL is shown as the four characters \x00, and nuls holds ten of them, so this is the text
    // of 40 bytes, the length at which a long value is cut.
    const std::string forty = nuls + nuls + nuls + nuls;
    // Dropping four characters removes one shown NUL. With the digit 1 before them, 39 make up the
    // same 40 bytes.
    const std::string thirtyNine = forty.substr(4);
    // The first case has no line feed, so the file is a single header field without records. In
    // the second the NULs follow the last line feed and form the third record, hence records=3. In
    // the third they continue the value begun by 1, which stays a number with text after it.
    const Case cases[] = {
        {"a header of one gigabyte-long name", "",
         "header=1 records=0\nthe file has a header but no records: the axes will have nothing to show\n"},
        {"one record of one gigabyte-long value among numbers", "a\n1\n2\n",
         "header=1 records=3\ncolumn \"a\" is categorical because of \"" + forty +
             "...\" (1 value); the others are numbers\n"},
        {"one gigabyte-long value after its leading number", "a\n1",
         "header=1 records=1\ncolumn \"a\" is read by each value's leading number: \"1" + thirtyNine +
             "...\" reads as 1 (1 of 1 value)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile("long.csv", c.start);
        // Extending a file by truncate() leaves a hole that reads as zeros, so the gigabyte is not
        // written to the disk.
        ASSERT_EQ(truncate("long.csv", gigabyte), 0);
        const ChildEnd end = runChild({VINDRASOLEK_CHECK_CHILD, "long.csv"}, {});
        EXPECT_EQ(end.exitCode, 0);
        EXPECT_EQ(end.out, c.report);
        EXPECT_LT(end.peakKilobytes, limitKilobytes);
        std::printf("%s: peak %ld KiB\n", c.label, end.peakKilobytes);
        std::filesystem::remove("long.csv");
    }
}

// A check that believed the reported size would take such a file for empty or stop early. Reading
// has to go on until a read returns nothing.
TEST(TableCheckFiles, ReadsFilesWhoseSizeSaysNothingToTheirEnd)
{
    // Files under /proc and /sys report a size of 0 or of a page, whatever they hold.
    for (const char* path : {"/proc/self/status", "/sys/devices/system/cpu/online"}) {
        SCOPED_TRACE(path);
        struct stat status {};
        // Not every system or container offers both paths, so a missing one is printed and passed
        // over instead of failing the test.
        if (stat(path, &status) != 0) {
            std::printf("%s is missing on this machine: not checked\n", path);
            continue;
        }
        TableFacts facts;
        std::string error;
        ASSERT_TRUE(checkTableFile(path, facts, error)) << error;
        EXPECT_FALSE(facts.empty);
        EXPECT_GE(facts.headerFields, 1u);
    }
}

// Both inputs go on far beyond what can be read in reasonable time. The child is started with
// --budget, and its report has to admit that just a first part was checked.
TEST_F(TableCheckFile, AFileThatNeverEndsIsCheckedWithinTheBudgetAndSaysHowMuch)
{
    // A guard against a check that reads to the end, not a measurement: /proc/self/pagemap reads as
    // 256 GiB, and a file fed as it is read may never end.
    constexpr auto limit = std::chrono::seconds(30);
    writeFile("fed.csv", "v\n");
    // It grows faster than it can be read, as a hole, which takes no room on the disk.
    const pid_t feeder = fork();
    if (feeder == 0) {
        // The size starts at 1 MiB and grows by 64 MiB in each step, with no end of its own. The
        // feeder stops when truncate() fails or when the test kills it. _exit() leaves out the
        // exit handlers and buffers inherited from the test process.
        for (off_t size = 1 << 20;; size += off_t(1) << 26) {
            if (truncate("fed.csv", size) != 0) _exit(1);
        }
    }
    ASSERT_GT(feeder, 0);
    for (const char* path : {"/proc/self/pagemap", "fed.csv"}) {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        const ChildEnd end = runChild({VINDRASOLEK_CHECK_CHILD, path, "--budget"}, {});
        const auto took = std::chrono::steady_clock::now() - start;
        // From here to the end of the loop the tests are EXPECTs. An ASSERT would return from the
        // test and leave the feeder running.
        EXPECT_LT(took, limit);
        EXPECT_EQ(end.exitCode, 0) << end.out;
        // The line feed in front requires the sentence to begin a line. The amount after it
        // depends on the speed of the machine and is not compared.
        EXPECT_NE(end.out.find("\nchecked the first "), std::string::npos) << end.out;
        EXPECT_NE(end.out.find(" of the table, not all of it, so as not to delay the window: the notes tell of those\n"),
                  std::string::npos)
            << end.out;
    }
    // The feeder does not end by itself while its calls succeed, hence SIGKILL. waitpid() then
    // collects it, so no zombie stays behind for the following tests.
    kill(feeder, SIGKILL);
    waitpid(feeder, nullptr, 0);
}

// Units go by thousands, with one decimal from 1000 bytes on. The unit is chosen after rounding:
// 999949999 still rounds to 999.9 MB, but 999960000 would become 1000.0 MB and is therefore told
// as 1.0 GB.
TEST(TableCheck, TellsAmountsOfBytesInTheUnitThatFits)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},           {1, "1 byte"},          {999, "999 bytes"},           {1000, "1.0 kB"},
        {12345678, "12.3 MB"},    {999949999, "999.9 MB"}, {999960000, "1.0 GB"}, {2100000000, "2.1 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(byteAmount(bytes), text) << bytes;
    // The two fields are set by hand, so the sentence can be tested without a table of that size.
    // The table itself gives no note, which leaves this line alone.
    TableFacts facts = checkTable("a\n1\n");
    facts.cutShort = true;
    facts.checkedBytes = 2100000000;
    EXPECT_EQ(describeTable(facts), std::vector<std::string>{"checked the first 2.1 GB of the table, not all of it, so as "
                                                             "not to delay the window: the notes tell of those"});
}

TEST(TableCheckFiles, RealTablesGetANoteForEveryColumnReadDifferentlyAndNothingElse)
{
    // Worked out by hand from the files: which columns the viewer reads other than their texts say.
    const std::string samples = VINDRASOLEK_MATPLOTLIB_SAMPLES;
    struct Case {
        std::string path;
        std::vector<std::string> lines;
    };
    // In the table under a comment line, the header has no comma and so counts one field, which
    // makes the lines with commas too long. In the table separated by blanks, nine values begin
    // with a blank: three are named and six counted. The remaining one begins with a digit but is
    // no plain number, so the note does not end in "are numbers".
    const Case cases[] = {
        // Dates of the form 19-Sep-03, every other column plain numbers.
        {samples + "/msft.csv",
         {"column \"Date\" is read by each value's leading number: \"19-Sep-03\" reads as 19 (65 of 65 values); as "
          "dates or times they sort by their first number"}},
        // 18 columns of plain numbers.
        {samples + "/percent_bachelors_degrees_women_usa.csv", {}},
        // A comment line is the header, so the table is one column: the names line and ISO dates.
        {samples + "/Stocks.csv",
         {"392 lines have more fields than the header's 1, the first at line 2: the viewer drops the values after "
          "the last column",
          "column \"# Data source: https://finance.yahoo.com\" is categorical because of \"Date\" (1 value); the "
          "others begin with a digit"}},
        // Numbers separated by blanks: one column whose values begin with a blank, but the last.
        {samples + "/data_x_x2_x3.csv",
         {"column \" 0   0    0\" is categorical because of \" 1   1    1\" (1 value), \" 2   4    8\" (1), \" 3   9   "
          "27\" (1) and 6 more values that do not begin with a digit; the others begin with a digit"}},
        // Four columns of plain numbers and one of words, plainly meant to be categorical.
        {std::string(VINDRASOLEK_SOURCE_DIR) + "/examples/iris.csv", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TableFacts facts;
        std::string error;
        ASSERT_TRUE(checkTableFile(c.path, facts, error)) << error;
        EXPECT_EQ(describeTable(facts), c.lines);
    }
}

namespace {

// Tables of random bytes from the few that matter to the format, a header of a few names included.
std::vector<std::string> randomTables(std::size_t count)
{
    // Comma and line feed stand twice among the 16 entries, so each comes up about once in eight
    // bytes and the tables get several short lines. The NUL is there because a table is bytes with
    // a length, not a C string.
    const char alphabet[] = {',', ',', '\n', '\n', '\r', 'a', 'b', '1', '2', '"', ' ', '-', '.', 'e', '\0', 'k'};
    std::vector<std::string> tables;
    // The fixed start value gives the same tables in each run, so a failure can be repeated.
    std::uint64_t state = 2024;
    // A linear congruential generator whose product wraps modulo 2^64, which is defined for
    // unsigned integers. The shift keeps the upper 31 bits, because the low bits of such a
    // generator repeat after short periods.
    const auto next = [&state](std::uint64_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % bound;
    };
    for (std::size_t t = 0; t < count; ++t) {
        std::string bytes;
        // Lengths run from 0 to 119, so empty tables can occur too.
        const std::size_t length = next(120);
        for (std::size_t i = 0; i < length; ++i) bytes += alphabet[next(sizeof alphabet)];
        tables.push_back(bytes);
    }
    return tables;
}

}  // namespace

using CheckAndLoader = InWorkingDirectory;

// Holds the check to its purpose: what it says of a table must be what the loader does with it.
// The hand-written rows and 2000 random tables go through the loader, the check in one piece and
// the check fed in small pieces, and the three must agree.
TEST_F(CheckAndLoader, AgreeOnColumnsKindsValuesAndRecords)
{
    std::vector<std::string> tables;
    for (const TableCase& c : tableCases) tables.push_back(c.bytes);
    for (std::string& random : randomTables(2000)) tables.push_back(std::move(random));
    Application app;
    // A sequence of its own for the lengths of the pieces, running on from table to table, so that
    // the cuts fall in different places.
    std::uint64_t state = 7;
    for (const std::string& bytes : tables) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        clearDataset(app);
        parseDataFile(app, bytes);
        const TableFacts whole = checkTable(bytes, true);
        // checkDifference() returns a text, empty when both agree, so a failure prints what
        // differs.
        EXPECT_EQ(checkDifference(app, whole), "");
        // The texts of the columns the notes name alone give the same notes.
        EXPECT_EQ(describeTable(checkTable(bytes)), describeTable(whole));
        // The check fed in pieces of 0 to 9 bytes, in both passes, finds the same.
        TableCheck check(true);
        const auto feedPieces = [&] {
            // A length of 0 leaves the position where it is and feeds an empty piece. At the end
            // substr() shortens the piece to what is left, while the position may pass the size,
            // which ends the loop. Cuts can part a CR from its LF or fall inside a byte-order
            // mark, so the check has to carry its state from one piece to the next.
            for (std::size_t at = 0; at < bytes.size();) {
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                const std::size_t length = (state >> 33) % 10;
                check.feed(std::string_view(bytes).substr(at, length));
                at += length;
            }
        };
        feedPieces();
        // The order is fixed: one complete pass, then the question whether a second is wanted,
        // then the same bytes again from the start, and finish() last. The second pass draws new
        // lengths, so its cuts differ from those of the first.
        if (check.readAgain()) feedPieces();
        const TableFacts pieces = check.finish();
        EXPECT_EQ(checkDifference(app, pieces), "");
        EXPECT_EQ(summary(pieces), summary(whole));
    }
}

TEST_F(TableCheckFile, TheLauncherChecksAPipeAsItReadsIt)
{
    // The launcher with a named pipe as FILE, whose writer comes after it: it reads the pipe into the run
    // directory and checks the same bytes, then the viewer starts on the dummy driver, reads the copy and
    // is ended by SIGTERM, which the launcher passes on.
    std::filesystem::create_directory("state");
    // An absolute path names the pipe whatever directory the launcher works in.
    const std::string pipe = (std::filesystem::current_path() / "table.fifo").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const pid_t launcher = fork();
    if (launcher == 0) {
        // The launcher's messages go into a file, so the test can compare them as a whole once it
        // has ended.
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        setenv("XDG_STATE_HOME", (std::filesystem::current_path() / "state").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The end of the arguments needs the cast, since a variadic call does not convert nullptr
        // to the char pointer execl() reads. The next line runs just when the launcher could not
        // be started.
        execl(VINDRASOLEK_LAUNCHER, VINDRASOLEK_LAUNCHER, pipe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(launcher, 0);
    {
        // The pipe opens for writing once the launcher holds its other end. Waiting without blocking keeps
        // a launcher that never reads it from hanging the test.
        int writer = -1;
        // Up to 600 tries a tenth of a second apart, about a minute in all.
        for (int waited = 0; waited < 600 && writer < 0; ++waited) {
            // Opening a named pipe for writing with O_NONBLOCK fails while nobody has it open for
            // reading, so success means that the launcher is ready for the table.
            writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer < 0) usleep(100000);
        }
        ASSERT_GE(writer, 0) << "the launcher never opened the pipe";
        const std::string table = "a,b\n1,2\n3,x\n";
        // The table has 12 bytes, the number in the launcher's message compared at the end. So few
        // fit into the empty pipe in one write.
        EXPECT_EQ(write(writer, table.data(), table.size()), static_cast<ssize_t>(table.size()));
        // Closing the last writing end gives the reader its end of file. With it left open the
        // launcher would go on waiting for more.
        close(writer);
    }
    // The viewer has loaded its data when its log says so; the signal then ends both.
    const auto viewerLoaded = [] {
        std::error_code ec;
        // The name of the run directory is not known beforehand, so each entry is tried. The error
        // code turns a directory that does not exist yet into "not loaded" instead of an
        // exception, as the launcher may still be about to create it.
        for (std::filesystem::directory_iterator it("state/vindrasolek", ec), end; !ec && it != end; it.increment(ec)) {
            if (readFile((it->path() / "log.txt").string()).find("Data succesfully loaded") != std::string::npos) return true;
        }
        return false;
    };
    // A guard against a hang, not a measurement.
    for (int waited = 0; waited < 600 && !viewerLoaded(); ++waited) usleep(100000);
    // An EXPECT, so that the launcher is still ended and waited for when the viewer did not load
    // its data in time.
    EXPECT_TRUE(viewerLoaded());
    kill(launcher, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(launcher, &status, 0), launcher);
    // The complete text is compared: the amount read from the pipe, then the one note on column b.
    // Other output on the error stream, for instance about the signal, would fail here.
    EXPECT_EQ(readFile("err.txt"), "vindrasolek: read from a pipe: 12 bytes\nvindrasolek: column \"b\" is categorical "
                                   "because of \"x\" (1 value); the others are numbers\n");
}

// The launcher ends with 1 in all three cases, so its messages have to tell them apart. The table
// deserves a note, which makes its absence in the two refusals meaningful.
TEST_F(TableCheckFile, ARefusalOfTheSurroundingsIsTheOnlyLineTheNotesComeBeforeTheWindow)
{
    // A table the check has a note on.
    writeFile("noted.csv", "v\n1\nNA\n");
    const std::string noted = (std::filesystem::current_path() / "noted.csv").string();
    const std::string note = "vindrasolek: column \"v\" is categorical because of \"NA\" (1 value); the others are numbers\n";
    struct Case {
        const char* label;
        // Variables set for the launcher (a null value unsets one).
        std::vector<std::pair<const char*, const char*>> environment;
        int exitCode;
        std::string err;
    };
    // The first case also unsets the video driver, so a driver chosen for the test run does not
    // take the place of a display. The second needs both variables relative, since either one with
    // an absolute path would offer a place.
    const Case cases[] = {
        {"no display", {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr}}, 1,
         "vindrasolek: no display to open the window on: DISPLAY and WAYLAND_DISPLAY are not set\n"},
        {"no place for the run directory", {{"XDG_STATE_HOME", "relative"}, {"HOME", "relative"}}, 1,
         "vindrasolek: no place for the run directory: HOME is not an absolute path and XDG_STATE_HOME is unset, "
         "empty or relative\n"},
        // The viewer fails at once on a driver SDL does not know, after the note.
        {"the notes come right before the viewer starts", {{"SDL_VIDEODRIVER", "none-such"}}, 1, note},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const pid_t launcher = fork();
        if (launcher == 0) {
            const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, STDERR_FILENO);
            // Set before the variables of the case, so that the second case can replace it with
            // its relative path.
            setenv("XDG_STATE_HOME", (std::filesystem::current_path() / "state").c_str(), 1);
            for (const auto& [name, value] : c.environment) {
                // setenv() needs a string as its value, so a null pointer stands for removing the
                // variable.
                if (value == nullptr) {
                    unsetenv(name);
                } else {
                    setenv(name, value, 1);
                }
            }
            execl(VINDRASOLEK_LAUNCHER, VINDRASOLEK_LAUNCHER, noted.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(launcher, 0);
        int status = 0;
        ASSERT_EQ(waitpid(launcher, &status, 0), launcher);
        // The exit status below has a meaning only for a process that ended by itself and not by a
        // signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        const std::string err = readFile("err.txt");
        // A viewer that failed is told of after the note, with its log.
        EXPECT_EQ(err.substr(0, c.err.size()), c.err);
        // A refusal has to be the whole output. The comparison above would accept a note printed
        // after it, and this one does not.
        if (c.err != note) {
            EXPECT_EQ(err, c.err);
        }
    }
}
