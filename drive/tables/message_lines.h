// Lays texts out in a buffer as lines of a fixed width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace krx {

class MessageLines {
public:
    struct Format {
        bool string_lines;    ///< Every line holds a NUL behind its text.
        bool break_at_blank;  ///< A line ends at its last blank rather than inside a word.
    };

    /// The last line is narrower when the buffer is no multiple of `width`.
    MessageLines(std::span<char> buffer, size_t width, Format format);

    /// Continues the current line, and further lines as needed. False when the buffer is full.
    [[nodiscard]] bool copy_msg_text(std::string_view text);

    /// Pads the current line with blanks and counts it.
    void next_msg_line();

    [[nodiscard]] uint16_t count() const { return count_; }

private:
    /// How a text that is too long for the line is divided.
    struct Break {
        size_t kept;     ///< Characters that stay on this line.
        size_t dropped;  ///< 1 for the blank at which the line is broken.
    };

    [[nodiscard]] size_t terminator_size() const { return format_.string_lines ? 1 : 0; }
    [[nodiscard]] Break find_break(std::string_view text) const;
    void put(std::string_view text);

    std::span<char> rest_;  ///< From the start of the current line.
    size_t width_;          ///< 0 once the buffer is used up.
    Format format_;
    size_t column_ = 0;
    uint16_t count_ = 0;
};

}  // namespace krx
