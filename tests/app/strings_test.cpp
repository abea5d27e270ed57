// strings_test - split, toInt and toCString at the edges the configuration and data files reach

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/application.h"

namespace {

std::string joined(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields) text += "[" + field + "]";
    return text;
}

}  // namespace

TEST(Split, KeepsOnlyTheNonEmptyRunsBetweenDelimiters)
{
    struct Case {
        std::string text;
        char delimiter;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"", ' ', {}},
        {"   ", ' ', {}},
        {",,,", ',', {}},
        {"800   600", ' ', {"800", "600"}},
        {" 800   600", ' ', {"800", "600"}},
        {"800   600 ", ' ', {"800", "600"}},
        {"1,,3", ',', {"1", "3"}},
        {",1,2,", ',', {"1", "2"}},
        {"x", ',', {"x"}},
        {",", ',', {}},
        // Only the delimiter separates: tabs, carriage returns and quotes belong to the fields.
        {"800\t600", ' ', {"800\t600"}},
        {"a\r,\"b c\"", ',', {"a\r", "\"b c\""}},
        {" a , b ", ',', {" a ", " b "}},
        {std::string("a\0b,c", 5), ',', {std::string("a\0b", 3), "c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(joined(split(c.text, c.delimiter)), joined(c.fields))
            << "split of \"" << c.text << "\" at '" << c.delimiter << "'";
    }
}

TEST(ToInt, SumsEveryByteMinusZeroTimesItsDecimalWeight)
{
    struct Case {
        std::string text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"007", 7},
        {"1000", 1000},
        {"2147483647", 2147483647},
        // Not a sign: '-' counts as 45 - 48 = -3 at its weight.
        {"-5", -25},
        {"-", -3},
        {"12a", 169},
        {"4 ", 24},
        {" 4", -156},
        // A byte above 127 counts as its value minus 256: 0xC8 is -56, so -104 at weight 1.
        {"\xC8", -104},
        {"1\xC8", -94},
        // Sums beyond 32 bits wrap around.
        {"10000000000", 1410065408},
        {"2147483648", INT32_MIN},
        {"4294967296", 0},
        {"99999999999", 1215752191},
        {"12345678901234567890", -350287150},
        // Only the bytes before the first NUL count.
        {std::string("12\0" "34", 5), 12},
        {std::string("\0" "9", 2), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toInt(c.text), c.value) << "toInt of \"" << c.text << "\" (" << c.text.size() << " bytes)";
    }
}

TEST(ToCString, CopiesAtMostEightyBytesAndEndsInNul)
{
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {79, 79}, {80, 80}, {81, 80}, {100, 80}};
    for (const Case& c : cases) {
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        const std::unique_ptr<char[]> buffer = toCString(text);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(std::strlen(buffer.get()), c.kept) << "text of " << c.length << " bytes";
        EXPECT_EQ(std::string(buffer.get()), text.substr(0, c.kept)) << "text of " << c.length << " bytes";
    }
}
