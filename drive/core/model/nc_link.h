// The manager's own side of the NC link, behind the table in the same allocation.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "drive/include/axis_struct.h"
#include "drive/include/nc_link.h"

namespace krx {

/// The manager's side of the link, behind the table in the same allocation. The link task and the idle task hand a
/// request over with `busy`: the link task sets it and writes the rest, the idle task reads and clears it.
struct NcLinkContext {
    static constexpr size_t kCopies = 10;

    NcObj* command = nullptr;  ///< Whose request is under way.
    std::atomic<bool> busy{false};
    uint32_t scan = 0;  ///< Index of the object that the next scan looks at first. The link task's.
    std::array<uint16_t, kCopies> copy_in_use{};
    std::array<NcAxisStruct, kCopies> copies{};  ///< Driven in place of the application's structures.
};

}  // namespace krx
