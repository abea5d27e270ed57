// numbers_test - the leading decimal number of a numeric cell, its limits, and independence of the locale

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "data/format.h"
#include "expected_table.h"
#include "fixture.h"

namespace {

// Checks how leadingNumber reads the decimal number at the start of a text, together with
// leadingNumberLength, isPlainNumber and the CSV loading that uses such values. One table of texts
// and values is read twice, first under the locale in force and then while a CommaLocale object
// holds a comma as decimal point, and must give the same results. Further tests cover the bytes a
// number takes, results outside the range of doubles, and rounding compared bit by bit with
// std::from_chars. CommaLocale changes state of the whole process, so its lifetime must enclose
// the reads it is meant to affect.
constexpr double largestDouble = std::numeric_limits<double>::max();

struct NumberCase {
    const char* text;
    double value;
};

// Values are compared exactly, so each must be the nearest double. An exponent counts only when a
// digit follows it: "7e+" gives 7, while "12.34e1x" takes the exponent 1 and gives 123.4.
const NumberCase numberCases[] = {
    {"0", 0},
    {"42", 42},
    {"007", 7},
    {"1.5", 1.5},
    {"1.50", 1.5},
    {"1.", 1},
    {"1.e5", 100000},
    {"1e3", 1000},
    {"1E3", 1000},
    {"1e+3", 1000},
    {"1e-3", 0.001},
    {"12.34e1x", 123.4},
    {"2.5kg", 2.5},
    {"12abc", 12},
    {"12:30", 12},
    {"7e", 7},
    {"7e+", 7},
    {"7e-x", 7},
    {"7E", 7},
    {"0x1A", 0},
    {"1e3e4", 1000},
    {"5.5.5", 5.5},
    {"3 4", 3},
    {"1_000", 1},
    {"1.7976931348623157e308", largestDouble},
    // Beyond the range of doubles: the largest finite one, or 0.
    {"1e309", largestDouble},
    {"2e400", largestDouble},
    {"1e99999999999999999999", largestDouble},
    {"1e-400", 0},
    {"1e-99999999999999999999", 0},
};

// Switches the C and C++ locales to ones whose decimal point is a comma, and back.
class CommaLocale {
public:
    // std::locale::global returns the locale it replaces, which is kept for the destructor. The
    // new locale owns the facet and deletes it, so there is no delete here. A locale built from a
    // facet has no name, so this call leaves the C locale alone and the body has to switch that
    // one itself.
    CommaLocale() : previousCpp_(std::locale::global(std::locale(std::locale::classic(), new CommaPoint)))
    {
        // A null name only asks for the current setting. The answer is copied into a string
        // because later setlocale calls may overwrite the buffer it points to.
        const char* previous = std::setlocale(LC_ALL, nullptr);
        previousC_ = previous == nullptr ? "C" : previous;
        // Which locales are installed, and how their names are spelled, differs between systems,
        // so the first one that both exists and really uses a comma is taken. If none does, cName_
        // stays empty.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "sk_SK.UTF-8", "cs_CZ.UTF-8", "fr_FR.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr && std::localeconv()->decimal_point[0] == ',') {
                cName_ = name;
                break;
            }
        }
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, previousC_.c_str());
        std::locale::global(previousCpp_);
    }
    // The C locale in use, empty when no comma locale is installed (then only the C++ one changed).
    const std::string& cName() const { return cName_; }

private:
    // Only the decimal point is overridden; digit grouping keeps the default of std::numpunct.
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    std::locale previousCpp_;
    std::string previousC_;
    std::string cName_;
};

}  // namespace

TEST(LeadingNumber, ReadsDigitsPointAndExponentAndIgnoresTheRest)
{
    for (const NumberCase& c : numberCases) {
        EXPECT_EQ(leadingNumber(c.text), c.value) << "text \"" << c.text << "\"";
    }
}

TEST(LeadingNumber, TellsHowManyBytesTheNumberTakes)
{
    // 400 digits go past the 309 that the largest double has. The lengths below count them all:
    // "1", 400 zeros and "e-10" make 405 bytes, and the " m" after them is not counted.
    const std::string zeros(400, '0');
    struct Case {
        std::string text;
        std::size_t length;
    };
    const Case cases[] = {
        {"", 0}, {"x1", 0}, {"-1", 0}, {"+1", 0}, {".5", 0}, {" 1", 0},
        {"0", 1}, {"42", 2}, {"1.", 2}, {"1.5", 3}, {"1.e5", 4}, {"1e3", 3}, {"1E+3", 4}, {"1e-3", 4},
        {"2.5kg", 3}, {"12:30", 2}, {"19-Sep-03", 2}, {"2004-03-05", 4}, {"3.5%", 3}, {"1.2.3", 3},
        {"7e", 1}, {"7e+", 1}, {"7e-x", 1}, {"1e3e4", 3}, {"0x1A", 1}, {"1_000", 1}, {"3 4", 1},
        // The long way: an exponent, too many digits, beyond the range of doubles.
        {"12.34e1x", 7}, {"12345678901234567890123", 23}, {"1e309", 5}, {"1e-400kg", 6},
        {"1" + zeros + "e-10 m", 405}, {zeros + "5e400", 405},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        // No case has the length 99, so a call that left the length unset would fail the next
        // check.
        std::size_t length = 99;
        const double value = leadingNumber(c.text, length);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(length, expectedNumberLength(c.text)) << "the rule the loader's tests read by";
        EXPECT_EQ(leadingNumberLength(c.text), c.length) << "the length without the number";
        const double alone = leadingNumber(c.text);
        // Comparing the bytes also tells 0.0 from -0.0, which == would take as equal.
        EXPECT_EQ(std::memcmp(&value, &alone, sizeof value), 0) << "the same number with or without its length";
        // Plain means that the number fills the whole text: "1.5" takes 3 of 3 bytes, "2.5kg" only
        // 3 of 5. The empty text also has length equal to size, hence the test for more than 0.
        EXPECT_EQ(isPlainNumber(c.text), c.length > 0 && c.length == c.text.size());
    }
}

TEST(LeadingNumber, NeverGivesInfinityOrNan)
{
    // This is 1e400. With ".5e-80" after it the value is still about 1e320, too large for a
    // double, although the exponent is negative.
    const std::string hugeDigits = "1" + std::string(400, '0');
    for (const std::string& text : {std::string("1e308"), std::string("9e308"), hugeDigits, hugeDigits + ".5e-80",
                                    std::string("1e-320"), std::string("4.9e-324"), std::string("1e-324")}) {
        // 1e-320 and 4.9e-324 lie among the subnormal doubles and 1e-324 rounds to 0, so the lower
        // bound has to admit 0.
        const double value = leadingNumber(text);
        EXPECT_TRUE(std::isfinite(value) && value >= 0.0 && value <= largestDouble) << text << " read " << value;
    }
}

TEST(LeadingNumber, TellsTooLargeFromTooSmallByWhereTheFirstDigitStands)
{
    // Beyond the range of doubles, the exponent's sign alone does not say which side a number lies on.
    const std::string zeros(400, '0');
    struct Case {
        const char* label;
        std::string text;
        double value;
    };
    // The side is settled by the first nonzero digit's place plus the exponent. "1", 400 zeros and
    // "e-10" is 1e390, so the largest double; "0.", 400 zeros and "1e10" is 1e-391, so 0.
    const Case cases[] = {
        {"many digits, a negative exponent", "1" + zeros + "e-10", largestDouble},
        {"many zeros after the point, a positive exponent", "0." + zeros + "1e10", 0.0},
        {"leading zeros before the digits", zeros + "5e400", largestDouble},
        {"leading zeros, then a point and zeros", zeros + ".0001e-330", 0.0},
        {"a point without a fraction", "7.e400", largestDouble},
        {"a huge exponent after a small fraction", "0.0001e99999999999999999999", largestDouble},
        {"a huge negative exponent after many digits", "9" + zeros + "e-99999999999999999999", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(leadingNumber(c.text), c.value);
        EXPECT_EQ(leadingNumber(c.text + "kg"), c.value) << "with a rest after the number";
    }
}

TEST(LeadingNumber, IgnoresTheLocalesDecimalPoint)
{
    // The destructor restores both locales when the test ends, so the tests after it do not
    // inherit the comma.
    const CommaLocale locale;
    if (locale.cName().empty()) std::printf("no comma-decimal C locale installed; only the C++ locale uses a comma\n");
    for (const NumberCase& c : numberCases) {
        EXPECT_EQ(leadingNumber(c.text), c.value) << "text \"" << c.text << "\" under " << locale.cName();
    }
    // A reading that followed the locale would give 2.5 here.
    EXPECT_EQ(leadingNumber("2,5"), 2) << "a comma never is a decimal point";
}

using NumericColumn = InWorkingDirectory;

TEST_F(NumericColumn, LoadsTheSameValuesUnderACommaLocale)
{
    // Declared before app, so the comma stays in force during loading and until app is destroyed.
    const CommaLocale locale;
    Application app;
    loadCsv(app, "v\n2.5\n1.e5\n1e999\n");
    const CellList& cells = app.columns.at("v");
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].value, 2.5);
    EXPECT_EQ(cells[1].value, 100000);
    // 1e999 is stored as the largest finite double, which keeps the column's maximum below finite
    // as well.
    EXPECT_EQ(cells[2].value, largestDouble);
    EXPECT_EQ(app.columnRanges.at("v").min, 2.5);
    EXPECT_EQ(app.columnRanges.at("v").max, largestDouble);
}

TEST(LeadingNumber, PlainDecimalsRoundExactlyAsAFullConversion)
{
    // Numbers of every length and count of decimals around the limits of the quick reading (digits
    // up to 2^53, up to 22 decimals), with and without a rest after them.
    std::vector<std::string> numbers = {
        "9007199254740992", "9007199254740993", "9007199254740991.5", "900719925474099.3", "0.1", "0.3",
        "2.675", "1.0000000000000002220446", "0.0000000000000000000001", "0.00000000000000000000001",
        "123456789012345678", "1234567890123456789", "12345678901234567890", "00000000000000000000000012.5",
        "4503599627370497.5", "1.7976931348623157", "99999999999999999999.99", "12.", "0",
    };
    // A fixed start value gives the same 4800 texts on every run, so a failure can be repeated.
    std::uint64_t state = 12345;
    for (int length = 1; length <= 24; ++length) {
        for (int trial = 0; trial < 200; ++trial) {
            std::string text;
            for (int i = 0; i < length; ++i) {
                // The unsigned product wraps modulo 2^64, which is well defined. Digits come from
                // the upper bits because the low bits of such a generator repeat after short
                // periods.
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                text += static_cast<char>('0' + (state >> 33) % 10);
            }
            // A point after any digit but the last, or none.
            const int point = 1 + static_cast<int>((state >> 45) % static_cast<std::uint64_t>(length));
            // point runs from 1 to length, and length itself means no point. A text therefore
            // never starts with a point, which leadingNumber would not read as a number.
            if (point < length) text.insert(static_cast<std::size_t>(point), ".");
            numbers.push_back(text);
        }
    }
    // std::from_chars ignores the locale and rounds to the nearest double, so it serves as the
    // reference. For example, 9007199254740993 is 2^53 + 1, which no double holds; the tie goes to
    // the even neighbour, 9007199254740992.
    for (const std::string& number : numbers) {
        double expected = 0.0;
        std::from_chars(number.data(), number.data() + number.size(), expected);
        // The rest is ignored; after an e or E without digits the number is read the long way.
        for (const char* rest : {"", "kg", ":30", " 1", ",", "e", "E+"}) {
            const double seen = leadingNumber(number + rest);
            EXPECT_EQ(std::memcmp(&seen, &expected, sizeof seen), 0)
                << "text \"" << number + rest << "\" read " << std::hexfloat << seen << ", expected " << expected;
        }
    }
}
