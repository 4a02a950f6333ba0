// Builds an XML text piece by piece. Whatever bytes an attribute is given, the text stays well-formed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "drive/core/support/heap.h"

namespace krx {

/// Starts in the caller's buffer and moves to the heap when it outgrows that.
class XmlDocument {
public:
    /// The most characters that one byte of an attribute's text can become.
    static constexpr size_t kMaxEscapeLength = 6;

    /// `Kept` is for a value that comes from another document, and so may be escaped already.
    enum class Entities : uint8_t { Escaped, Kept };

    explicit XmlDocument(std::span<char> buffer) : room_(buffer) {}

    /// As it is.
    void markup(std::string_view text);

    // These put a blank in front of the attribute.

    void text(std::string_view name, std::string_view value, Entities entities = Entities::Escaped);
    void number(std::string_view name, uint32_t value);
    /// As "%.8g", whatever the locale.
    void real(std::string_view name, float value);
    /// For integers and dates: the value must need no escaping. A real number goes through `real`, which no locale
    /// changes.
    [[gnu::format(printf, 3, 4)]] void formatted(std::string_view name, const char* format, ...);

    /// False once memory has run out.
    [[nodiscard]] bool complete() const { return complete_; }
    [[nodiscard]] std::string_view view() const { return {room_.data(), length_}; }

private:
    bool grow(size_t needed);
    size_t escape_next(std::string_view text, Entities entities);

    std::span<char> room_;
    HeapBuffer heap_;
    size_t length_ = 0;
    bool complete_ = true;
};

}  // namespace krx
