// Locale-free writing of numbers, on the standard library's <charconv>.
#include "drive/tables/number_text.h"

#include <array>
#include <charconv>

namespace krx {
namespace {

/// Holds the longest text that the formats below can give with up to 17 digits: 309 before the point.
using NumberBuffer = std::array<char, 340>;

bool copy_number(std::span<char> destination, const NumberBuffer& buffer, std::to_chars_result result) {
    if (destination.empty()) return false;
    const std::string_view number = result.ec == std::errc{} ? std::string_view(buffer.data(), result.ptr) : "";
    const size_t length = number.copy(destination.data(), destination.size() - 1);
    destination[length] = '\0';
    return result.ec == std::errc{} && length == number.size();
}

}  // namespace

bool format_general(std::span<char> destination, double value, int digits) {
    NumberBuffer buffer;
    return copy_number(destination, buffer,
                       std::to_chars(buffer.begin(), buffer.end(), value, std::chars_format::general, digits));
}

bool format_fixed(std::span<char> destination, double value, int decimals) {
    NumberBuffer buffer;
    return copy_number(destination, buffer,
                       std::to_chars(buffer.begin(), buffer.end(), value, std::chars_format::fixed, decimals));
}

}  // namespace krx
