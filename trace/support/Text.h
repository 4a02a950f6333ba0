// Character classes and comparisons that no locale can change, and bounded copies.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr char ToLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool IsLetter(char c) {
    return ToLower(c) >= 'a' && ToLower(c) <= 'z';
}

constexpr bool IsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

/// A null text counts as empty.
constexpr std::string_view ViewOf(const char* text) {
    return text != nullptr ? text : "";
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, ToLower, ToLower);
}

/// Copies as much as fits before a terminator.
constexpr void CopyText(std::span<char> target, std::string_view text) {
    target[text.copy(target.data(), target.size() - 1)] = '\0';
}

/// Ends a text that came from outside within its field.
constexpr const char* Terminated(std::span<char> field) {
    field.back() = '\0';
    return field.data();
}
