// Reading the number that a text begins with as the C library does in the "C" locale. A program that hosts the library
// may set any locale; stored configurations and names must read the same in all of them.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/leading_number.h"

using common::LeadingNumber;

/// As `strtod`: blanks, a sign, then a decimal or "0x" hexadecimal number with an optional exponent, or "inf",
/// "infinity", "nan". A number out of range gives infinity or 0 with its sign.
inline LeadingNumber<double> ReadLeadingDouble(std::string_view text) {
    return common::leading_double(text);
}

/// As `strtoul` in base 10: a minus sign negates modulo 2^32, and a number beyond 32 bits gives the largest value.
inline LeadingNumber<uint32_t> ReadLeadingUnsigned(std::string_view text) {
    return common::leading_unsigned(text, 10);
}

/// As `strtol` in base 10, saturating at both ends of the 32-bit range.
inline LeadingNumber<int32_t> ReadLeadingSigned(std::string_view text) {
    return common::leading_signed(text, 10);
}
