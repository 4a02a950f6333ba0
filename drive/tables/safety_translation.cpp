// The safety translation table and its search.
#include "drive/tables/safety_translation.h"

#include <algorithm>
#include <initializer_list>

namespace krx {
namespace {

constexpr std::initializer_list<SafetyTranslation> kRows = {
#include "drive/tables/rows/safety_translations.inc"
};
static_assert(std::ranges::is_sorted(kRows, {}, &SafetyTranslation::key));

}  // namespace

std::span<const SafetyTranslation> own_safety_translations() {
    return kRows;
}

std::optional<uint16_t> Tutelar_error_new_from_table(uint8_t group, uint16_t value,
                                                     std::span<const SafetyTranslation> table) {
    const uint32_t key = safety_key(group, value);
    const auto entry = std::ranges::lower_bound(table, key, {}, &SafetyTranslation::key);
    if (entry == table.end() || entry->key != key) return std::nullopt;
    return entry->code;
}

}  // namespace krx
