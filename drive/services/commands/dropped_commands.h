// What becomes of a command that a restart of the network or of its drive drops before it has ended: whether the drive
// has it, and how its caller hears the end.
#pragma once

#include <span>

#include "drive/core/model/nc_list.h"

namespace krx {

/// How the caller of a dropped command that the drive does not have hears that it failed.
enum class DroppedEnd : uint8_t {
    NoCommand,       ///< The slot holds nothing to end.
    AwaitedInstead,  ///< A command of a drive module or a trace object: the restart waits for its own end.
    AskedAgain,      ///< The manager's own command, asked for again once the drive runs while the need lasts.
    FailureBytes,    ///< The bytes with which the command's request reports a failure.
    ErrorEntered,    ///< An error record, as of a write that got no answer, and any further bytes of the command.
    ErrorCarried,    ///< The error that the command was to enter.
};

/// How a command shows that the drive has taken it, and what then follows it to the drive's own result.
struct DriveTaking {
    /// From what the drive has shown or been sent. Null: the drive keeps nothing of the command.
    bool (*taken)(const NcObj& object) = nullptr;
    /// Leaves the command to the watch that ends it. Null: what the drive shows has ended it for its caller.
    void (*keep)(NcObj& object) = nullptr;
};

struct DroppedCommand {
    NcCmdCode code;
    DroppedEnd end;
    void (*report)(NcObj& object);  ///< Sets the bytes of the caller's end, and mends the manager's own state.
    DriveTaking taking{};
};

/// One row for each command code, in the order of the codes.
std::span<const DroppedCommand> dropped_commands();

}  // namespace krx
