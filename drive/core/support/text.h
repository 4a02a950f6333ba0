// Bounded text handling and the conversions between texts and numbers. Nothing here allocates.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace krx {

/// The text in a field of fixed size: up to its first NUL, or all of it.
[[nodiscard]] std::string_view text_in(std::span<const char> field);

/// Copies as much of `text` as fits and terminates it. False when the text was cut.
bool text_string_copy(std::span<char> destination, std::string_view text);

/// printf into `destination`, cut to fit and terminated. False when the text was cut. Real numbers go through
/// `drive/tables/number_text.h`, since the host program's locale would change what "%f" or "%g" write.
[[gnu::format(printf, 2, 3)]] bool format_text(std::span<char> destination, const char* format, ...);

/// A terminated text of at most `Capacity` characters; what does not fit is cut off. Also the way to hand a view to a
/// function that wants a C string.
template <size_t Capacity>
class FixedText {
public:
    FixedText() = default;
    explicit FixedText(std::string_view text) { append(text); }

    /// False when the text was cut.
    bool append(std::string_view text) { return text_string_copy(tail(), text); }

    /// The unused room, terminator included: `format_text(name.tail(), ...)` appends.
    [[nodiscard]] std::span<char> tail() { return std::span(characters_).subspan(view().size()); }

    [[nodiscard]] const char* c_str() const { return characters_.data(); }
    [[nodiscard]] std::string_view view() const { return characters_.data(); }
    [[nodiscard]] bool empty() const { return characters_[0] == '\0'; }
    [[nodiscard]] bool operator==(std::string_view other) const { return view() == other; }

private:
    std::array<char, Capacity + 1> characters_{};
};

/// Appends a decimal number and a suffix to the text in `field`. False when the text was cut.
bool strcat_number_and_string(std::span<char> field, uint32_t number, std::string_view suffix);

/// The start of `text` in ASCII upper case, for comparing with a keyword.
[[nodiscard]] FixedText<31> nc_strupr(std::string_view text);

/// The first item of a list, and what follows its separator (nothing when there is no separator).
struct SplitText {
    std::string_view item;  ///< Without leading and trailing blanks.
    std::optional<std::string_view> rest;
};
[[nodiscard]] SplitText string_copy_until_separator(std::string_view list, char separator = ',');

// Like the C library's conversions in the "C" locale, whatever locale is set, these read the number that the text
// begins with and give 0 when there is none.

[[nodiscard]] uint32_t decimal_value(std::string_view text);
[[nodiscard]] uint32_t hexadecimal_value(std::string_view text);
/// Hexadecimal after "0x" or "0X", else decimal.
[[nodiscard]] uint32_t nc_text_to_ulong(std::string_view text);
[[nodiscard]] uint16_t nc_text_to_UINT(std::string_view text);
[[nodiscard]] float nc_text_to_REAL(std::string_view text);

/// 0x1234 reads "1.23.4".
[[nodiscard]] FixedText<6> nc_version_to_string(uint16_t version);

/// Versions that differ only in their last digit work together.
[[nodiscard]] constexpr bool versions_compatible(uint16_t a, uint16_t b) {
    return a >> 4 == b >> 4;
}

/// Compares operating-system versions such as "V282": the three digits decide, then the letter in either case.
[[nodiscard]] bool YT_has_min_version(std::string_view version, std::string_view minimum);

// ASCII character classes, whatever the locale.

[[nodiscard]] constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
[[nodiscard]] constexpr bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
[[nodiscard]] constexpr char to_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
[[nodiscard]] constexpr bool is_letter(char c) {
    return to_upper(c) >= 'A' && to_upper(c) <= 'Z';
}

}  // namespace krx
