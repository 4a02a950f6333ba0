// The parameter groups of an axis: which drive parameters each one sends, from which fields, in which order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

struct ParameterGroup {
    NcCmdCode code;
    ParameterGroupBit bit;
    uint8_t& (*initialised)(NcAxisStruct& axis);        ///< The group's flag in the application structure.
    void (*build)(NcObj& object, ParameterList& list);  ///< Appends its entries; a virtual axis may have none.
};

/// Null for a command that initialises no group.
[[nodiscard]] const ParameterGroup* find_parameter_group(NcCmdCode code);

/// The controller group of an axis goes on with this list.
void controller2_par_init(NcObj& object, ParameterList& list);

/// All of a current filter but its type; the set-up reads the same rows back.
void append_isq_filter_values(NcCurrentFilter& filter, uint16_t index, ParameterList& list);

/// A drive inside the controller lacks some parameters.
[[nodiscard]] inline bool is_drive_in_controller(const NcAxisStruct& axis) {
    return axis.header.hardware.hardware_type == DriveIdentity::kInControllerType;
}

/// Bit i is set when `test` holds for element i.
template <typename T, size_t N, typename Test>
[[nodiscard]] uint8_t bits_where(const std::array<T, N>& elements, Test test) {
    static_assert(N <= 8);
    unsigned bits = 0;
    for (size_t i = 0; i < N; ++i) bits |= (test(elements[i]) ? 1U : 0U) << i;
    return static_cast<uint8_t>(bits);
}

/// Bit i is set when flag i is 1.
template <size_t N>
[[nodiscard]] uint8_t bits_of_flags(const std::array<uint8_t, N>& flags) {
    return bits_where(flags, [](uint8_t flag) { return flag == 1; });
}

}  // namespace krx
