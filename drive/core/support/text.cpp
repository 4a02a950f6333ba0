// Bounded text handling and the conversions between texts and numbers.
#include "drive/core/support/text.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "drive/tables/number_text.h"

namespace krx {
namespace {

// Strips spaces only; tabs stay. "  a b " has its first character at 2 and its last at 4, which
// gives the three characters "a b".
std::string_view without_outer_blanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    // Without this return, `substr` would throw for a text of blanks only.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string_view text_in(std::span<const char> field) {
    return {field.begin(), std::ranges::find(field, '\0')};
}

bool text_string_copy(std::span<char> destination, std::string_view text) {
    if (destination.empty()) return false;
    const size_t length = std::min(text.size(), destination.size() - 1);
    // The text may lie in the destination itself, hence `memmove`. A length of 0 is skipped
    // because an empty view may have a null pointer.
    if (length > 0) std::memmove(destination.data(), text.data(), length);
    destination[length] = '\0';
    return length == text.size();
}

bool format_text(std::span<char> destination, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(destination.data(), destination.size(), format, arguments);
    va_end(arguments);
    // `vsnprintf` returns the length the whole text needs, without the terminator. A length equal
    // to the size was therefore already cut.
    return length >= 0 && static_cast<size_t>(length) < destination.size();
}

bool strcat_number_and_string(std::span<char> field, uint32_t number, std::string_view suffix) {
    // The end is looked up again after the number is written, and a cut number gets no suffix.
    // "axis" with 12 and "_x" becomes "axis12_x".
    return format_text(field.subspan(text_in(field).size()), "%" PRIu32, number) &&
           text_string_copy(field.subspan(text_in(field).size()), suffix);
}

FixedText<31> nc_strupr(std::string_view text) {
    FixedText<31> upper;
    const std::span<char> room = upper.tail();
    // One character of room is left over, and it is still zero from the initialization, so it
    // terminates the text.
    std::ranges::transform(text.substr(0, room.size() - 1), room.begin(), to_upper);
    return upper;
}

SplitText string_copy_until_separator(std::string_view list, char separator) {
    const size_t at = list.find(separator);
    if (at == std::string_view::npos) return {without_outer_blanks(list), std::nullopt};
    // "a," gives an empty rest, whereas "a" gives none; a loop over a list can so tell a last
    // empty item from the end.
    return {without_outer_blanks(list.substr(0, at)), list.substr(at + 1)};
}

uint32_t decimal_value(std::string_view text) {
    return leading_unsigned(text, 10).value;
}

uint32_t hexadecimal_value(std::string_view text) {
    return leading_unsigned(text, 16).value;
}

uint32_t nc_text_to_ulong(std::string_view text) {
    return text.starts_with("0x") || text.starts_with("0X") ? hexadecimal_value(text) : decimal_value(text);
}

uint16_t nc_text_to_UINT(std::string_view text) {
    // Keeps the low 16 bits: 65537 becomes 1.
    return static_cast<uint16_t>(nc_text_to_ulong(text));
}

float nc_text_to_REAL(std::string_view text) {
    return static_cast<float>(leading_double(text).value);
}

FixedText<6> nc_version_to_string(uint16_t version) {
    std::array<char, 5> digits{};
    // Leading zeros keep the four digits in place: 0x0050 reads "0.05.0".
    format_text(digits, "%04X", version);
    FixedText<6> text;
    format_text(text.tail(), "%c.%c%c.%c", digits[0], digits[1], digits[2], digits[3]);
    return text;
}

bool YT_has_min_version(std::string_view version, std::string_view minimum) {
    // An empty minimum is met by any version, and an empty version meets no other minimum. The
    // lines below need at least one character in both.
    if (version.empty() || minimum.empty()) return minimum.empty();
    const int order = version.substr(1, 3).compare(minimum.substr(1, 3));
    // "V282" meets "W281" by its digits, but "B282" does not meet "V282", since B comes before V.
    return order == 0 ? to_upper(version[0]) >= to_upper(minimum[0]) : order > 0;
}

}  // namespace krx
