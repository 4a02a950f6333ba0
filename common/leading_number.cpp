// Locale-free reading of numbers, on the standard library's <charconv> and character classes of our own.
#include "common/leading_number.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace common {
namespace {

// The character classes of the "C" locale.

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr char to_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr int kNoDigit = 36;

constexpr int digit_value(char c) {
    if (is_digit(c)) return c - '0';
    const char upper = to_upper(c);
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' + 10 : kNoDigit;
}

/// What comes before the digits: blanks and a sign.
struct Lead {
    size_t length = 0;
    bool negative = false;
};

Lead lead_of(std::string_view text) {
    Lead lead;
    while (lead.length < text.size() && is_space(text[lead.length])) ++lead.length;
    if (lead.length < text.size() && (text[lead.length] == '+' || text[lead.length] == '-'))
        lead.negative = text[lead.length++] == '-';
    return lead;
}

bool has_hex_prefix(std::string_view text) {
    return text.size() > 2 && text[0] == '0' && to_upper(text[1]) == 'X';
}

/// The magnitude of an integer, held up to a little more than 32 bits so that an overflow shows.
struct Magnitude {
    uint64_t value = 0;
    size_t length = 0;  ///< Up to the end of the digits; 0 when there is none.
};

Magnitude magnitude_of(std::string_view text, int base) {
    constexpr uint64_t kBeyond = uint64_t{1} << 33;
    const Lead lead = lead_of(text);
    size_t at = lead.length;
    if (base == 16 && has_hex_prefix(text.substr(at)) && digit_value(text[at + 2]) < base) at += 2;
    Magnitude magnitude;
    for (; at < text.size() && digit_value(text[at]) < base; ++at) {
        magnitude.value = std::min(magnitude.value * base + digit_value(text[at]), kBeyond);
        magnitude.length = at + 1;
    }
    return magnitude;
}

bool is_hex_number(std::string_view text) {
    if (!has_hex_prefix(text)) return false;
    return digit_value(text[2]) < 16 || (text[2] == '.' && text.size() > 3 && digit_value(text[3]) < 16);
}

/// A number in the syntax of `strtod`, without sign and prefix, as far as the C library would take it.
struct Extent {
    size_t length = 0;  ///< 0 when there is no digit before the exponent.
    /// The power of the base that the first significant digit stands for, more or less: enough to tell an overflow
    /// from an underflow.
    int64_t order = 0;
};

/// The text of an exponent behind its letter: at most one sign, then digits. Its order is the exponent's value, held to
/// a bound far beyond any range. Without a digit there is no exponent, and the number ends before the letter.
Extent exponent_of(std::string_view text) {
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++at;
    const size_t digits = at;
    int64_t exponent = 0;
    for (; at < text.size() && is_digit(text[at]); ++at)
        exponent = std::min<int64_t>(exponent * 10 + (text[at] - '0'), int64_t{1} << 40);
    if (at == digits) return {};
    return {at, negative ? -exponent : exponent};
}

Extent extent_of(std::string_view number, bool hex) {
    const int weight = hex ? 4 : 1;
    const int base = hex ? 16 : 10;
    Extent extent;
    size_t at = 0;
    bool digits = false;
    bool significant = false;
    for (; at < number.size() && digit_value(number[at]) < base; ++at) {
        digits = true;
        significant = significant || number[at] != '0';
        if (significant) extent.order += weight;
    }
    if (at < number.size() && number[at] == '.') {
        for (++at; at < number.size() && digit_value(number[at]) < base; ++at) {
            digits = true;
            significant = significant || number[at] != '0';
            if (!significant) extent.order -= weight;
        }
    }
    if (!digits) return {};
    extent.length = at;
    if (at < number.size() && to_upper(number[at]) == (hex ? 'P' : 'E')) {
        const Extent exponent = exponent_of(number.substr(at + 1));
        if (exponent.length != 0) extent = {at + 1 + exponent.length, extent.order + exponent.order};
    }
    return extent;
}

/// A decimal or "0x" hexadecimal number. A number out of range gives infinity or 0.
LeadingNumber<double> finite_value(std::string_view number) {
    // <charconv> gets no more than the C library would take: left to itself, it takes a second sign in a binary
    // exponent.
    const bool hex = is_hex_number(number);
    const size_t prefix = hex ? 2 : 0;
    const Extent extent = extent_of(number.substr(prefix), hex);
    if (extent.length == 0) return {};

    LeadingNumber<double> read;
    const char* const first = number.data() + prefix;
    const auto [end, error] = std::from_chars(first, first + extent.length, read.value,
                                              hex ? std::chars_format::hex : std::chars_format::general);
    if (error == std::errc::invalid_argument) return {};
    if (error == std::errc::result_out_of_range) {
        read.value = extent.order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    read.length = prefix + static_cast<size_t>(end - first);
    return read;
}

/// "inf", "infinity", "nan" and "nan(...)", in any case, which <charconv> reads as the C library does.
LeadingNumber<double> special_value(std::string_view word) {
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{}) return {};
    return {value, static_cast<size_t>(end - word.data())};
}

}  // namespace

LeadingNumber<uint32_t> leading_unsigned(std::string_view text, int base) {
    const Magnitude magnitude = magnitude_of(text, base);
    if (magnitude.value > std::numeric_limits<uint32_t>::max())
        return {std::numeric_limits<uint32_t>::max(), magnitude.length};
    const auto value = static_cast<uint32_t>(magnitude.value);
    return {lead_of(text).negative ? -value : value, magnitude.length};
}

LeadingNumber<int32_t> leading_signed(std::string_view text, int base) {
    const Magnitude magnitude = magnitude_of(text, base);
    const bool negative = lead_of(text).negative;
    const uint64_t limit = negative ? uint64_t{1} << 31 : std::numeric_limits<int32_t>::max();
    if (magnitude.value > limit) {
        return {negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max(), magnitude.length};
    }
    const auto value = static_cast<int64_t>(magnitude.value);
    return {static_cast<int32_t>(negative ? -value : value), magnitude.length};
}

LeadingNumber<double> leading_double(std::string_view text) {
    const Lead lead = lead_of(text);
    const std::string_view number = text.substr(lead.length);
    if (number.empty()) return {};
    // A second sign, or anything but a digit, a point or a letter, begins no number.
    LeadingNumber<double> read;
    if (is_digit(number[0]) || number[0] == '.') {
        read = finite_value(number);
    } else if (digit_value(number[0]) != kNoDigit) {
        read = special_value(number);
    }
    if (read.length == 0) return {};
    return {lead.negative ? -read.value : read.value, lead.length + read.length};
}

}  // namespace common
