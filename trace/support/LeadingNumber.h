// Reading the number that a text begins with as the C library does in the "C" locale. A program that hosts the library
// may set any locale; stored configurations and names must read the same in all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

template <typename Number>
struct LeadingNumber {
    Number value = 0;
    size_t length = 0;  ///< 0 when the text begins with no number; the value is then 0.
};

/// As `strtod`: blanks, a sign, then a decimal or "0x" hexadecimal number with an optional exponent, or "inf",
/// "infinity", "nan". A number out of range gives infinity or 0 with its sign.
LeadingNumber<double> ReadLeadingDouble(std::string_view text);

/// As `strtoul` in base 10: a minus sign negates modulo 2^32, and a number beyond 32 bits gives the largest value.
LeadingNumber<uint32_t> ReadLeadingUnsigned(std::string_view text);

/// As `strtol` in base 10, saturating at both ends of the 32-bit range.
LeadingNumber<int32_t> ReadLeadingSigned(std::string_view text);
