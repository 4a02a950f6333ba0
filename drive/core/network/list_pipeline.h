// The cyclic parameter channel through the I/O image: the records of a write list are sent every few cycles without
// waiting, and the answers are checked by their counters as they come back. Cyclic code.
//
// While a pipeline is `Running`, its task owns the channel's telegram and its list; otherwise the list's command does.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

// For the list's command, under "Krx10GlVarCritS".

[[nodiscard]] bool has_pipeline(const NcMod& drive);

/// Hands over the channel's list, from its current record up to `end`. When the pipeline has ended, the list's index
/// is that of the first record which did not reach the drive.
void start_pipeline(NcObj& object, uint32_t end);

/// Hands the channel back to a pipeline that has yielded it.
void resume_pipeline(NcChannel& channel);

// For whoever runs the drive's channels.

/// One cycle of the drive's pipelines, if this is the task class that runs them.
void NcNetCyc_NcMod_Funct(NcMod& drive, uint8_t task_class);

/// The same for all drives. `task_class` is `DriveIoImage::kOwnTask` in the I/O-image task.
void NcNetCyc_Global_Funct(nc_list& manager, uint8_t task_class);

}  // namespace krx
