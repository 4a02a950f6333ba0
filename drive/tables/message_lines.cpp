// Breaks texts into lines.
#include "drive/tables/message_lines.h"

#include <algorithm>

namespace krx {

MessageLines::MessageLines(std::span<char> buffer, size_t width, Format format)
    : rest_(buffer), width_(std::min(width, buffer.size())), format_(format) {}

bool MessageLines::copy_msg_text(std::string_view text) {
    if (width_ != 0 && column_ == width_) next_msg_line();
    // A continued string overwrites its own terminator.
    if (column_ != 0) column_ -= terminator_size();

    while (width_ != 0) {
        if (column_ + text.size() + terminator_size() <= width_) {
            put(text);
            return true;
        }
        const Break at = find_break(text);
        put(text.substr(0, at.kept));
        next_msg_line();
        text.remove_prefix(at.kept + at.dropped);
    }
    return false;
}

void MessageLines::next_msg_line() {
    std::ranges::fill(rest_.subspan(column_, width_ - column_), ' ');
    rest_ = rest_.subspan(width_);
    width_ = std::min(width_, rest_.size());
    column_ = 0;
    ++count_;
}

MessageLines::Break MessageLines::find_break(std::string_view text) const {
    const size_t room = width_ - column_;
    if (format_.break_at_blank) {
        // On a string line the blank becomes the terminator, which may take the last column but not the text's first.
        const size_t blank = text.substr(0, room).rfind(' ');
        if (blank != std::string_view::npos && blank >= terminator_size()) return {.kept = blank, .dropped = 1};
        if (column_ != 0) return {.kept = 0, .dropped = 0};
    }
    return {.kept = room - terminator_size(), .dropped = 0};
}

void MessageLines::put(std::string_view text) {
    std::ranges::copy(text, rest_.subspan(column_).begin());
    column_ += text.size();
    if (format_.string_lines) rest_[column_++] = '\0';
}

}  // namespace krx
