// Numbers in texts, read and written as the C library does in the "C" locale. A program that hosts the manager may set
// any locale; the files, documents and values that the manager exchanges must not change with it.
#pragma once

#include <span>

#include "common/leading_number.h"

namespace krx {

// The readers are the ones that the recorder uses too.
using common::leading_double;
using common::leading_signed;
using common::leading_unsigned;
using common::LeadingNumber;

// These write into `destination`, cut to fit and terminated, like `format_text`, and give false when the text was cut.

/// As "%.*g" with `digits` significant digits.
bool format_general(std::span<char> destination, double value, int digits);

/// As "%.*f" with `decimals` digits behind the point.
bool format_fixed(std::span<char> destination, double value, int decimals);

}  // namespace krx
