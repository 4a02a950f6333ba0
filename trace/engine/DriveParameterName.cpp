#include "trace/engine/DriveParameterName.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr size_t MaxNameLength = 260;
constexpr uint32_t MaxAxis = 99;

/// The text from `position` on; empty when a search has found nothing.
std::string_view From(std::string_view text, size_t position) {
    return text.substr(std::min(position, text.size()));
}

/// Cuts `text` at its first ':' and returns the rest, which is empty when there is none.
std::string_view get_next_part(std::string_view& text) {
    const size_t colon = std::min(text.find(':'), text.size());
    const std::string_view rest = From(text, colon + 1);
    text = text.substr(0, colon);
    return rest;
}

/// The number at the start of the text if it lies between 1 and `highest`, else 0.
uint32_t LeadingNumber(std::string_view text, uint32_t highest) {
    if (text.starts_with('+')) text.remove_prefix(1);
    uint32_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number <= highest ? number : 0;
}

}  // namespace

std::optional<DriveParameterName> SplitDriveParameterName(std::string_view name) {
    std::string_view drive = name.substr(0, MaxNameLength);
    if (drive.starts_with('*')) drive = get_next_part(drive);
    drive = From(drive, drive.find_first_not_of(':'));
    const uint32_t parId = LeadingNumber(get_next_part(drive), UINT16_MAX);

    uint32_t axis = 1;
    if (const size_t mark = drive.rfind('_'); mark != std::string_view::npos) {
        axis = LeadingNumber(From(drive, drive.find_first_of("0123456789", mark)), MaxAxis);
        drive = drive.substr(0, mark);
    }
    if (parId == 0 || axis == 0) return std::nullopt;
    return DriveParameterName{drive, static_cast<int>(axis), static_cast<uint16_t>(parId)};
}
