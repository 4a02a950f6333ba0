// Appends markup and escaped attributes to a text that grows as needed.
#include "drive/services/diagnostics/xml_document.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "drive/core/support/text.h"
#include "drive/tables/number_text.h"

namespace krx {
namespace {

struct Entity {
    char character;
    std::string_view reference;
};

constexpr Entity kEntities[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}};
constexpr std::string_view kApostrophe = "&apos;";

bool begins_with_entity(std::string_view text) {
    return text.starts_with(kApostrophe) ||
           std::ranges::any_of(kEntities, [&](const Entity& entity) { return text.starts_with(entity.reference); });
}

/// The length of the UTF-8 sequence that `text` begins with; 0 unless that is a valid one of a character of XML.
size_t multibyte_length(std::string_view text) {
    constexpr std::array<uint32_t, 3> kLowestCode = {0x80, 0x800, 0x10000};
    const auto lead = static_cast<uint8_t>(text[0]);
    const auto length = static_cast<size_t>(std::countl_one(lead));
    if (length < 2 || length > 4 || length > text.size()) return 0;

    uint32_t code = lead & (0x7FU >> length);
    for (const char each : text.substr(1, length - 1)) {
        const auto byte = static_cast<uint8_t>(each);
        if (std::countl_one(byte) != 1) return 0;
        code = code << 6 | (byte & 0x3FU);
    }
    const bool in_xml = code < 0xD800 || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    return in_xml && code >= kLowestCode[length - 2] ? length : 0;
}

}  // namespace

void XmlDocument::markup(std::string_view text) {
    complete_ = complete_ && (text.size() <= room_.size() - length_ || grow(length_ + text.size()));
    if (complete_) length_ += text.copy(room_.data() + length_, text.size());
}

void XmlDocument::text(std::string_view name, std::string_view value, Entities entities) {
    markup(" ");
    markup(name);
    markup("=\"");
    while (!value.empty()) value.remove_prefix(escape_next(value, entities));
    markup("\"");
}

void XmlDocument::number(std::string_view name, uint32_t value) {
    formatted(name, "%" PRIu32, value);
}

void XmlDocument::real(std::string_view name, float value) {
    constexpr int kDigits = 8;
    FixedText<23> shown;
    format_general(shown.tail(), value, kDigits);
    text(name, shown.view());
}

void XmlDocument::formatted(std::string_view name, const char* format, ...) {
    std::array<char, 40> value{};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(value.data(), value.size(), format, arguments);
    va_end(arguments);
    text(name, text_in(value));
}

/// Doubling keeps the time linear in the length of the text.
bool XmlDocument::grow(size_t needed) {
    HeapBuffer larger;
    if (larger.allocate(std::max(needed, 2 * room_.size())) != 0) return false;
    const std::span<char> room{reinterpret_cast<char*>(larger.data()), larger.size()};
    view().copy(room.data(), length_);
    room_ = room;
    heap_ = std::move(larger);
    return true;
}

/// Appends the first character of `text`, and tells how many bytes that was.
size_t XmlDocument::escape_next(std::string_view text, Entities entities) {
    if (const size_t length = multibyte_length(text)) {
        markup(text.substr(0, length));
        return length;
    }
    const auto byte = static_cast<uint8_t>(text[0]);
    const Entity* entity = std::ranges::find(kEntities, text[0], &Entity::character);
    if (entity != std::end(kEntities) && !(entities == Entities::Kept && begins_with_entity(text))) {
        markup(entity->reference);
    } else if (byte >= ' ' && byte <= '~') {
        markup(text.substr(0, 1));
    } else if (byte > '~' || byte == '\t' || byte == '\n' || byte == '\r') {
        // A byte that is no UTF-8 is taken for Latin-1.
        FixedText<kMaxEscapeLength> reference;
        format_text(reference.tail(), "&#%u;", byte);
        markup(reference.view());
    } else {
        markup("?");  // XML has no way to write the other control characters.
    }
    return 1;
}

}  // namespace krx
