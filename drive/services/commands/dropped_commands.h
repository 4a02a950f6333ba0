// How the caller of a command that a restart of the network or of its drive drops hears that the command failed.
#pragma once

#include <span>

#include "drive/core/model/nc_list.h"

namespace krx {

/// What a command's caller is told when a restart drops the command before it has ended.
enum class DroppedEnd : uint8_t {
    NoCommand,         ///< The slot holds nothing to end.
    AwaitedInstead,    ///< A command of a drive module or a trace object: the restart waits for its own end.
    AskedAgain,        ///< The manager's own command, asked for again once the drive runs while the need lasts.
    FailureBytes,      ///< The bytes with which the command's request reports a failure.
    ErrorEntered,      ///< An error record, as of a write that got no answer, and any further bytes of the command.
    ErrorUnlessShown,  ///< The same, unless the axis already shows what the command asked for.
    ErrorCarried,      ///< The error that the command was to enter.
};

struct DroppedCommand {
    NcCmdCode code;
    DroppedEnd end;
    void (*report)(NcObj& object);  ///< Sets the bytes of the caller's end, and mends the manager's own state.
};

/// One row for each command code, in the order of the codes.
std::span<const DroppedCommand> dropped_commands();

}  // namespace krx
