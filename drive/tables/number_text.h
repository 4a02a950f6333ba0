// Numbers in texts, read and written as the C library does in the "C" locale. A program that hosts the manager may set
// any locale; the files, documents and values that the manager exchanges must not change with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace krx {

/// The number that a text begins with, and how many characters it takes; 0 and 0 when the text begins with none.
template <typename Number>
struct LeadingNumber {
    Number value = 0;
    size_t length = 0;
};

/// As `strtoul`: blanks, a sign, then digits of `base` (10 or 16, where "0x" may come first). A minus sign negates
/// modulo 2^32; a number beyond 32 bits gives the largest value.
[[nodiscard]] LeadingNumber<uint32_t> leading_unsigned(std::string_view text, int base);

/// As `strtol`, saturating at both ends of the 32-bit range.
[[nodiscard]] LeadingNumber<int32_t> leading_signed(std::string_view text, int base);

/// As `strtod`: blanks, a sign, then a decimal or "0x" hexadecimal number with an optional exponent, or "inf",
/// "infinity", "nan". A number out of range gives infinity or 0 with its sign.
[[nodiscard]] LeadingNumber<double> leading_double(std::string_view text);

// These write into `destination`, cut to fit and terminated, like `format_text`, and give false when the text was cut.

/// As "%.*g" with `digits` significant digits.
bool format_general(std::span<char> destination, double value, int digits);

/// As "%.*f" with `decimals` digits behind the point.
bool format_fixed(std::span<char> destination, double value, int decimals);

}  // namespace krx
