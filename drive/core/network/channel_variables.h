// Has the network driver exchange the records of a real drive with its frames. Variables are never deleted.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/bytes.h"

namespace krx {

/// The letter in a variable's name.
enum class FrameAccess : char { Output = 'Q', Input = 'I', ReadBack = 'R' };

/// A place in the frames of one network.
struct FramePlace {
    uint8_t bus = 0;
    uint8_t node = 0;
    FrameAccess access = FrameAccess::Input;
    uint32_t offset = 0;
};

/// Creates a variable for all of `memory`, unless `handle` has one already or `memory` is empty. Does not wait.
[[nodiscard]] bool nc_CECreate(const nc_list& manager, err_rec& status, const FramePlace& place, MutableBytes memory,
                               uint8_t task_class, uint32_t& handle);

/// Creates the variables that the drive lacks: while it boots, only those for its first channel's parameters.
[[nodiscard]] bool nc_net_CECreate_NcMod(NcMod& drive, err_rec& status);

}  // namespace krx
