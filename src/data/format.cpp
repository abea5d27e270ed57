// format - the leading number of a numeric text; the rest of the format is in the header

#include "data/format.h"

#include <charconv>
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

}  // namespace

double leadingNumber(std::string_view text)
{
    // from_chars reads the longest leading decimal number, in the classic form whatever the locale; a text
    // that begins with a digit never reads as inf, nan, a sign or hexadecimal.
    if (!beginsWithDigit(text)) return 0.0;
    double value = 0.0;
    const char* const begin = text.data();
    const std::from_chars_result result = std::from_chars(begin, begin + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        return outOfRangeNumber(text.substr(0, static_cast<std::size_t>(result.ptr - begin)));
    }
    return value;
}
