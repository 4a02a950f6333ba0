// Translates events of the safety logbook into NC error codes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace krx {

struct SafetyTranslation {
    uint32_t key;
    uint16_t code;  ///< Counted from `NcErrorNumber::SafetyBase`.
    uint16_t spare = 0;
};
static_assert(sizeof(SafetyTranslation) == 8);

constexpr uint32_t safety_key(uint8_t group, uint16_t value) {
    return uint32_t{group} << 16 | value;
}

/// The module's own table, made from the rows in rows/.
std::span<const SafetyTranslation> own_safety_translations();

/// The code of an event, when the table, which is sorted by key, has one.
std::optional<uint16_t> Tutelar_error_new_from_table(
    uint8_t group, uint16_t value, std::span<const SafetyTranslation> table = own_safety_translations());

}  // namespace krx
