/*
 * Reads the floating-point or integer number at the start of a text. The readers skip blanks and
 * one sign, work on the unsigned rest and apply the sign last. Doubles go through std::from_chars,
 * and OrderOf decides between infinity and zero when that reports a number out of range. Integers
 * go through a capped magnitude that is then checked against the limits of the result type.
 * Returned lengths count from the start of the text, blanks and sign included.
 */
#include "trace/support/LeadingNumber.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "trace/support/Text.h"

namespace {

// Greater than every digit value, as z gives 35, so one comparison with the base ends a run of
// digits.
constexpr int NoDigit = 36;

constexpr bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr int DigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    return IsLetter(c) ? ToLower(c) - 'a' + 10 : NoDigit;
}

/// What comes before the digits: blanks and a sign.
struct Lead {
    size_t length = 0;
    bool negative = false;
};

Lead LeadOf(std::string_view text) {
    Lead lead;
    while (lead.length < text.size() && IsSpace(text[lead.length])) ++lead.length;
    if (lead.length < text.size() && (text[lead.length] == '+' || text[lead.length] == '-'))
        lead.negative = text[lead.length++] == '-';
    return lead;
}

/// The magnitude of a decimal integer, held up to a little more than 32 bits so that an overflow shows.
struct Magnitude {
    uint64_t value = 0;
    size_t length = 0;  ///< Up to the end of the digits; 0 when there is none.
};

Magnitude MagnitudeOf(std::string_view text) {
    // 2^33 lies above both 32-bit limits, and 2^33 * 10 + 9 still fits in 64 bits. Once reached,
    // the cap holds for all further digits, so no length of text can wrap around to a small value.
    constexpr uint64_t Beyond = uint64_t{1} << 33;
    Magnitude magnitude;
    for (size_t at = LeadOf(text).length; at < text.size() && IsDigit(text[at]); ++at) {
        magnitude.value = std::min(magnitude.value * 10 + (text[at] - '0'), Beyond);
        magnitude.length = at + 1;
    }
    return magnitude;
}

// Asks for a hexadecimal digit behind the prefix, so "0xg" is read as the decimal 0 that ends
// before the x.
bool IsHexNumber(std::string_view text) {
    if (text.size() < 3 || text[0] != '0' || ToLower(text[1]) != 'x') return false;
    return DigitValue(text[2]) < 16 || (text[2] == '.' && text.size() > 3 && DigitValue(text[3]) < 16);
}

/// The power of the base that the first significant digit of a number stands for, more or less: enough to tell an
/// overflow from an underflow.
int64_t OrderOf(std::string_view number, bool hex) {
    // A hexadecimal digit is worth four powers of two, and the p exponent counts powers of two.
    const int weight = hex ? 4 : 1;
    const int base = hex ? 16 : 10;
    int64_t order = 0;
    size_t at = 0;
    bool significant = false;
    for (; at < number.size() && DigitValue(number[at]) < base; ++at) {
        significant = significant || number[at] != '0';
        if (significant) order += weight;
    }
    if (at < number.size() && number[at] == '.') {
        for (++at; at < number.size() && DigitValue(number[at]) < base; ++at) {
            significant = significant || number[at] != '0';
            if (!significant) order -= weight;
        }
    }
    if (at < number.size() && ToLower(number[at]) == (hex ? 'p' : 'e')) {
        const Lead sign = LeadOf(number.substr(at + 1));
        int64_t exponent = 0;
        // The cap keeps an exponent with many digits from overflowing 64 bits.
        for (at += 1 + sign.length; at < number.size() && IsDigit(number[at]); ++at)
            exponent = std::min<int64_t>(exponent * 10 + (number[at] - '0'), int64_t{1} << 40);
        // 1e400 gives 1 + 400 = 401, an overflow; 0.001e-400 gives -2 - 400 = -402, an underflow.
        order += sign.negative ? -exponent : exponent;
    }
    return order;
}

}  // namespace

LeadingNumber<double> ReadLeadingDouble(std::string_view text) {
    const Lead lead = LeadOf(text);
    std::string_view number = text.substr(lead.length);
    // The reader below takes a minus sign of its own, which would be a second one here.
    if (number.empty() || number[0] == '-' || number[0] == '+') return {};
    const bool hex = IsHexNumber(number);
    // std::from_chars takes hexadecimal digits without their prefix.
    if (hex) number.remove_prefix(2);

    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                              hex ? std::chars_format::hex : std::chars_format::general);
    if (error == std::errc::invalid_argument) return {};
    // The error does not tell overflow from underflow, but end already lies behind the whole
    // number.
    if (error == std::errc::result_out_of_range) {
        value = OrderOf(number, hex) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return {lead.negative ? -value : value, static_cast<size_t>(end - text.data())};
}

LeadingNumber<uint32_t> ReadLeadingUnsigned(std::string_view text) {
    const Magnitude magnitude = MagnitudeOf(text);
    if (magnitude.value > std::numeric_limits<uint32_t>::max())
        return {std::numeric_limits<uint32_t>::max(), magnitude.length};
    const auto value = static_cast<uint32_t>(magnitude.value);
    // "-1" gives 4294967295. "-5000000000" gives the same, but through the saturation above, which
    // ignores the sign.
    return {LeadOf(text).negative ? -value : value, magnitude.length};
}

LeadingNumber<int32_t> ReadLeadingSigned(std::string_view text) {
    const Magnitude magnitude = MagnitudeOf(text);
    const bool negative = LeadOf(text).negative;
    // The negative side reaches one further: "-2147483648" is in range, "2147483648" saturates.
    // The negation below is done in 64 bits because 2^31 does not fit an int32_t.
    const uint64_t limit = negative ? uint64_t{1} << 31 : std::numeric_limits<int32_t>::max();
    if (magnitude.value > limit) {
        return {negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max(), magnitude.length};
    }
    const auto value = static_cast<int64_t>(magnitude.value);
    return {static_cast<int32_t>(negative ? -value : value), magnitude.length};
}
