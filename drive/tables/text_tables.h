// Error-text tables: their binary format, and the list of the tables that have been loaded.
// A table is constant once it is in the list, so readers need no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "drive/include/error_numbers.h"

namespace krx {

/// A little-endian number at any alignment.
template <size_t Size>
struct PackedNumber {
    std::array<uint8_t, Size> bytes;

    static constexpr PackedNumber of(size_t value) {
        PackedNumber number{};
        for (size_t i = 0; i < Size; ++i) number.bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        return number;
    }

    [[nodiscard]] constexpr uint32_t value() const {
        uint32_t value = 0;
        for (size_t i = 0; i < Size; ++i) value |= uint32_t{bytes[i]} << (8 * i);
        return value;
    }
};

struct TextIndexHeader {
    PackedNumber<2> count;
    PackedNumber<4> texts_size;
};

/// The records follow the header, in the order of the descriptors.
struct TextRecord {
    PackedNumber<2> number;
    PackedNumber<3> offset;
    uint8_t label_distance;  ///< From the text to the label of an error's information; 0 when there is none.
};
static_assert(sizeof(TextIndexHeader) == 6 && sizeof(TextRecord) == 6 && alignof(TextRecord) == 1);

/// One half of a table: the texts of the errors, or the names of the parameters.
struct TextList {
    std::span<const TextRecord> records;
    std::string_view texts;

    /// What belongs to the descriptor at `position`. The descriptors' padding leads to the closing record.
    [[nodiscard]] std::string_view text(size_t position) const;
    [[nodiscard]] std::optional<std::string_view> label(size_t position) const;
};

struct etx_ele {
    std::array<char, 12> name{};
    NcErrorNumber init_error = NcErrorNumber::None;  ///< Why the table was refused; it then has no texts.
    uint16_t init_info = 0;
    etx_ele* next = nullptr;
    TextList errors;
    TextList parameters;
};

inline constexpr std::string_view kBuiltInTextsName = "$$VdgEtxEn";

/// An element for the English table that is part of the module.
etx_ele built_in_etx_ele();

/// The sections of an error-text module.
enum class EtxSection : uint16_t { ErrorIndex = 1, ErrorTexts = 2, ParameterIndex = 3, ParameterTexts = 4 };
using EtxSections = std::array<std::span<const uint8_t>, 4>;

/// Points the element at the four sections of a module, or marks it with the first thing that is wrong with them.
void attach_text_sections(etx_ele& element, const EtxSections& sections);

void append_etx_ele(etx_ele*& list, etx_ele& element);
const etx_ele* ptr_etx_ele(const etx_ele* list, std::string_view name);

}  // namespace krx
