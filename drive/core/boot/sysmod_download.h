// Gives drives the boot loader or the operating system of the target, where theirs is another.
#pragma once

#include "drive/core/boot/drive_group.h"

namespace krx {

/// Serves all drives of the group together: resets them, sends the module, has it burnt, resets them again and reads
/// back what they now carry. A drive that fails drops out alone. Its errors have been entered into its objects by
/// then, and its `boot.error` says `AlreadyReported`.
void transfer_ncsysmod(const DriveGroup& group, SysModKind kind);

}  // namespace krx
