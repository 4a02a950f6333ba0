// Turns rows of source data into the binary tables while the module is compiled. Descriptors and texts come from the
// same row, and a row that breaks a rule of the format stops the build.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "drive/tables/descriptors.h"
#include "drive/tables/text_tables.h"

namespace krx {

/// Never defined: a call cannot be evaluated by the compiler, whose message then shows the rule.
void table_rule_is_broken(const char* rule);

constexpr void require(bool holds, const char* rule) {
    if (!holds) table_rule_is_broken(rule);
}

template <typename Row>
constexpr void require_ascending(std::span<const Row> rows) {
    for (size_t i = 1; i < rows.size(); ++i)
        require(rows[i - 1].number < rows[i].number, "rows are in ascending order");
}

/// The type of a parameter as a row states it.
struct ValueLayout {
    ParType type;
    uint8_t length = 0;
    std::array<ParType, 4> members{};

    constexpr ValueLayout(ParType plain) : type(plain) {}  // NOLINT(google-explicit-constructor): rows read better.
};

constexpr ValueLayout byte_string(uint8_t length) {
    ValueLayout layout(ParType::ByteString);
    layout.length = length;
    return layout;
}

constexpr ValueLayout structure(ParType first, ParType second, ParType third = ParType::None,
                                ParType fourth = ParType::None) {
    ValueLayout layout(ParType::Structure);
    layout.members = {first, second, third, fourth};
    return layout;
}

struct ParameterRow {
    uint16_t number;
    ValueLayout layout;
    std::string_view text;
};

struct ErrorRow {
    uint16_t number;
    std::string_view text;
    ParType info_type = ParType::None;
    std::string_view label = {};  ///< Without one, the information is not shown.
};

/// The search needs a power of two of entries, and never looks at the last.
constexpr size_t padded_count(size_t rows) {
    return std::bit_ceil(rows + 1);
}

// Descriptors.

constexpr size_t count_structures(std::span<const ParameterRow> rows) {
    return static_cast<size_t>(
        std::ranges::count_if(rows, [](const ParameterRow& row) { return row.layout.type == ParType::Structure; }));
}

/// A member list names parameters only for their types, so the first parameter of each type stands for it.
constexpr ParMemberList member_list(const ValueLayout& layout, std::span<const ParameterRow> rows) {
    ParMemberList list{};
    for (size_t i = 0; i < list.size() && layout.members[i] != ParType::None; ++i) {
        const auto row = std::ranges::find(rows, layout.members[i], [](const auto& r) { return r.layout.type; });
        require(row != rows.end(), "some parameter has the type of each structure member");
        list[i] = DrvParId{row->number};
    }
    return list;
}

template <const auto& Rows>
struct ParDescImage {
    uint16_t count = padded_count(std::size(Rows));
    std::array<par_desc, padded_count(std::size(Rows))> descriptors{};
    std::array<ParMemberList, count_structures(Rows)> member_lists{};

    constexpr ParDescImage() {
        require_ascending<ParameterRow>(Rows);
        require(member_lists.size() <= std::numeric_limits<uint8_t>::max(), "a member list's index is one byte");
        descriptors.fill({DrvParId{kClosingNumber}, ParType::None, 0});
        auto descriptor = descriptors.begin();
        uint8_t structures = 0;
        for (const ParameterRow& row : Rows) {
            const bool is_structure = row.layout.type == ParType::Structure;
            *descriptor++ = {DrvParId{row.number}, row.layout.type, is_structure ? structures : row.layout.length};
            if (is_structure) member_lists[structures++] = member_list(row.layout, Rows);
        }
    }

    [[nodiscard]] constexpr ParDescTable table() const { return {descriptors, member_lists}; }
};

template <const auto& Rows>
struct ErrInfImage {
    uint16_t count = padded_count(std::size(Rows));
    std::array<errinf_desc, padded_count(std::size(Rows))> descriptors{};

    constexpr ErrInfImage() {
        require_ascending<ErrorRow>(Rows);
        descriptors.fill({NcErrorNumber{kClosingNumber}, ParType::None, 0});
        auto descriptor = descriptors.begin();
        for (const ErrorRow& row : Rows) *descriptor++ = {NcErrorNumber{row.number}, row.info_type, 0};
    }
};

// Texts.

constexpr std::string_view label_of(const ParameterRow& /*row*/) {
    return {};
}
constexpr std::string_view label_of(const ErrorRow& row) {
    return row.label;
}

constexpr size_t texts_size(const auto& rows) {
    size_t size = 0;
    for (const auto& row : rows) size += row.text.size() + 1 + (label_of(row).empty() ? 0 : label_of(row).size() + 1);
    return size;
}

/// An index, followed by its texts.
template <const auto& Rows>
struct TextImage {
    TextIndexHeader header{PackedNumber<2>::of(std::size(Rows)), PackedNumber<4>::of(texts_size(Rows))};
    std::array<TextRecord, std::size(Rows)> records{};
    std::array<char, texts_size(Rows)> texts{};

    constexpr TextImage() {
        require(Rows[std::size(Rows) - 1].number == kClosingNumber, "the last row has the closing number");
        size_t end = 0;
        const auto append = [&](std::string_view text) {
            for (const char character : text) texts[end++] = character;
            ++end;
        };
        auto record = records.begin();
        for (const auto& row : Rows) {
            const size_t distance = label_of(row).empty() ? 0 : row.text.size() + 1;
            require(distance <= std::numeric_limits<uint8_t>::max(), "a text before a label has under 255 characters");
            *record++ = {PackedNumber<2>::of(row.number), PackedNumber<3>::of(end), static_cast<uint8_t>(distance)};
            append(row.text);
            if (distance != 0) append(label_of(row));
        }
    }

    [[nodiscard]] constexpr TextList list() const { return {records, {texts.data(), texts.size()}}; }
};

}  // namespace krx
