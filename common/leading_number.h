// Reading the number that a text begins with as the C library does in the "C" locale. Both modules read stored
// configurations, values and documents through these, so that the locale that a host program sets changes nothing.
//
// Pure functions: they allocate nothing, take no lock and may be called from any task, cyclic ones included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace common {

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

}  // namespace common
