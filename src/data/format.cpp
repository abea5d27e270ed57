// format - the leading number of a numeric text; the rest of the format is in the header

#include "data/format.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace {

// A number beyond the range of doubles, which from_chars reports without saying on which side: the
// largest finite double when its first non-zero digit stands at 10^0 or above, else 0.
double outOfRangeNumber(std::string_view number)
{
    std::size_t i = 0;
    while (i < number.size() && number[i] == '0') ++i;
    const std::size_t integerStart = i;
    while (i < number.size() && isDigitByte(number[i])) ++i;
    // The power of ten of the first non-zero digit, before the exponent.
    long long order = static_cast<long long>(i - integerStart) - 1;
    if (i == integerStart && i < number.size() && number[i] == '.') {
        std::size_t zeros = 0;
        for (++i; i < number.size() && number[i] == '0'; ++i) ++zeros;
        order = -static_cast<long long>(zeros) - 1;
    }
    while (i < number.size() && number[i] != 'e' && number[i] != 'E') ++i;
    long long exponent = 0;
    bool negative = false;
    if (i < number.size()) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
        // Saturated: no text can hold enough digits for the order to outweigh this.
        constexpr long long saturated = 1000000000000000000;
        for (; i < number.size(); ++i) {
            if (exponent < saturated / 10) exponent = exponent * 10 + (number[i] - '0');
        }
    }
    const long long power = negative ? order - exponent : order + exponent;
    return power >= 0 ? std::numeric_limits<double>::max() : 0.0;
}

// Every power of ten up to 10^22 is a double without rounding.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int mostDecimals = 22;
constexpr std::uint64_t largestExactInteger = std::uint64_t(1) << 53;

// The leading number of text when it has no exponent: its digits over a power of ten. When both are
// exact doubles, the one rounding of the division is the correctly rounded value, the same as a full
// conversion gives. False when text may not be read so (no leading digit, an e or E after the digits,
// too many digits); the caller then reads it the long way. length becomes the bytes the number takes;
// without withValue only they are worked out.
template <bool withValue>
bool readPlainDecimal(std::string_view text, double& value, std::size_t& length)
{
    std::uint64_t digits = 0;
    int digitCount = 0;
    int decimals = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigitByte(text[i]); ++i) {
        if constexpr (withValue) {
            digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
            ++digitCount;
        }
    }
    if (i == 0) return false;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigitByte(text[i]); ++i) {
            if constexpr (withValue) {
                digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
                ++digitCount;
                ++decimals;
            }
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) return false;
    if constexpr (withValue) {
        // 19 digits cannot overflow 64 bits; the wrapped value of more is never used.
        if (digitCount > 19 || digits > largestExactInteger || decimals > mostDecimals) return false;
        value = static_cast<double>(digits) / exactPowersOfTen[decimals];
    }
    length = i;
    return true;
}

// The leading number and its length, or the length alone: one reading of the text for both.
template <bool withValue>
double readLeadingNumber(std::string_view text, std::size_t& length)
{
    // from_chars reads the longest leading decimal number, in the classic form whatever the locale; a text
    // that begins with a digit never reads as inf, nan, a sign or hexadecimal.
    length = 0;
    if (!beginsWithDigit(text)) return 0.0;
    double value = 0.0;
    if (readPlainDecimal<withValue>(text, value, length)) return value;
    const char* const begin = text.data();
    const std::from_chars_result result = std::from_chars(begin, begin + text.size(), value);
    // Out of range too, the end is where the number's form ends.
    length = static_cast<std::size_t>(result.ptr - begin);
    if (!withValue) return 0.0;
    if (result.ec == std::errc::result_out_of_range) return outOfRangeNumber(text.substr(0, length));
    return value;
}

}  // namespace

double leadingNumber(std::string_view text, std::size_t& length)
{
    return readLeadingNumber<true>(text, length);
}

std::size_t leadingNumberLength(std::string_view text)
{
    std::size_t length = 0;
    readLeadingNumber<false>(text, length);
    return length;
}
