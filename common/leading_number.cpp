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

/// The power of the base that the first significant digit of a number stands for, more or less: enough to tell an
/// overflow from an underflow.
int64_t order_of(std::string_view number, bool hex) {
    const int weight = hex ? 4 : 1;
    const int base = hex ? 16 : 10;
    int64_t order = 0;
    size_t at = 0;
    bool significant = false;
    for (; at < number.size() && digit_value(number[at]) < base; ++at) {
        significant = significant || number[at] != '0';
        if (significant) order += weight;
    }
    if (at < number.size() && number[at] == '.') {
        for (++at; at < number.size() && digit_value(number[at]) < base; ++at) {
            significant = significant || number[at] != '0';
            if (!significant) order -= weight;
        }
    }
    if (at < number.size() && to_upper(number[at]) == (hex ? 'P' : 'E')) {
        const Lead sign = lead_of(number.substr(at + 1));
        int64_t exponent = 0;
        for (at += 1 + sign.length; at < number.size() && is_digit(number[at]); ++at)
            exponent = std::min<int64_t>(exponent * 10 + (number[at] - '0'), int64_t{1} << 40);
        order += sign.negative ? -exponent : exponent;
    }
    return order;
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
    std::string_view number = text.substr(lead.length);
    // The reader below takes a minus sign of its own, which would be a second one here.
    if (number.empty() || number[0] == '-' || number[0] == '+') return {};
    const bool hex = has_hex_prefix(number) && (digit_value(number[2]) < 16 ||
                                                (number[2] == '.' && number.size() > 3 && digit_value(number[3]) < 16));
    if (hex) number.remove_prefix(2);

    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                              hex ? std::chars_format::hex : std::chars_format::general);
    if (error == std::errc::invalid_argument) return {};
    if (error == std::errc::result_out_of_range) {
        value = order_of(number, hex) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return {lead.negative ? -value : value, static_cast<size_t>(end - text.data())};
}

}  // namespace common
