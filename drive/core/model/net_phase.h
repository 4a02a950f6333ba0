// A drive's network phase, and what it means for the drive's NC objects. Any task may call these functions.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Sets the phase and shows it in the application structures. Only `Stopped`, `Reinitialising` and `Running` change
/// the coarse phase and decide whether the objects take commands. `Reinitialising` on a drive whose
/// `reinit.stops_pass` is set leaves its axes open for stops, and keeps the stops that are queued.
void set_net_phase(NcMod& drive, NetPhase phase);

/// A drive that is reset, started again or given up never reports the end of the sequences that it was working
/// through: they end as failed, and new ones may be started. The caller holds `global_data`.
void fail_watched_sequences(NcMod& drive);

/// A drive that is reset or started again, or that the manager gives up, no longer does what it had taken: each job
/// that waits for the drive's own result ends failed for its caller, once. A job that has ended is not ended again,
/// so a second call changes nothing; nor does a drive that comes back and shows such a job done. Takes `global_data`.
void forget_drive_work(NcMod& drive);

/// Queues the stop that `object` keeps for its drive's return (`AxisWork::dropped_stop`), if it keeps one. While
/// another command holds the object's high-priority slot the stop stays kept. The caller holds `global_data`.
void send_kept_stop(NcMod& drive, NcObj& object);

/// A drive that was to run on through the restart is to be reset after all: its axes take no more stops, and each
/// stop that is still queued is kept for the drive's return, as on a drive that is reset. Takes `global_data`.
void close_to_stops(NcMod& drive);

/// Starts the half second that the re-initialisation waits before it looks at the node.
void restart_reinit_delay(NcMod& drive);

/// Forgets which parameter groups of an axis or a virtual axis the drive has been sent.
void DeleteInitStatusAxObj(NcObj& object);

/// Forgets what a restart makes the drive forget.
void NetworkInit_ResetUserStatusNcMod(NcMod& drive);

}  // namespace krx
