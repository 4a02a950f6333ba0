// The set-up of an axis: the drive measures the motor or tunes the controller, and the manager starts the run, watches
// it and fetches the results. Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Starts the set-up whose code is the command's parameter.
Progress cmd_ax_setup(NcMod& drive, NcObj& object);

/// Has the channel's drive-module object save the results of that set-up.
Progress cmd_ax_setup_save(NcMod& drive, NcObj& object);

/// A start or a save that a restart drops, and that the drive has not taken, fails as one that the drive refused
/// would, or as one that an operation under way refuses.
void end_dropped_setup(NcObj& object);
void end_dropped_setup_save(NcObj& object);

/// True once the start of the run has gone to the drive, which then runs it whether or not its answer comes.
bool setup_start_sent(const NcObj& object);

/// For a start that a restart drops after it has gone to the drive: the polls of the drive's state end the run. The
/// drive has it only if the first of them finds a run under way; otherwise the start was lost, and the run fails.
void keep_setup_running(NcObj& object);

/// Queued by the channel step while a set-up runs. Ends the set-up once the drive has ended its run.
Progress cmd_read_pident_state(NcMod& drive, NcObj& object);

}  // namespace krx
