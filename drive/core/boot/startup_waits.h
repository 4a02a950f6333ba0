// The waits of the start-up. One that runs out tells the drive's objects so with a warning, and the start-up goes on.
#pragma once

#include <cstdint>

#include "drive/core/boot/drive_group.h"

namespace krx {

/// Bits of the drive parameter `GeneralStatus`.
inline constexpr uint32_t kGeneralStatusInStep = 1U << 0;
inline constexpr uint32_t kGeneralStatusSystemBusy = 1U << 4;
inline constexpr uint32_t kGeneralStatusEncoderBusy = 1U << 5;

/// Ticks that a drive may take until it accepts parameters.
inline constexpr uint32_t kParameterEnableTimeout = 150 * kTicksPerSecond;

inline constexpr uint32_t kSynchronTimeoutMs = 10'000;

/// Asked again and again until it has finished. Its time runs from `boot.timer_start`.
using WaitCondition = Progress (*)(NcMod& drive);

Progress WaitPlkCycCommEnable(NcMod& drive);
Progress WaitPlkAcycCommEnable(NcMod& drive);

/// With `pre_delay`, nothing is asked for the first five seconds.
void WaitForState_NcMod(NcMod& drive, WaitCondition condition, bool pre_delay = false);
void WaitForState_AllNcMod(nc_list& manager, WaitCondition condition, bool pre_delay = false);

/// Until the operating system accepts parameters. False, with `boot.error`, when the drive cannot be asked.
[[nodiscard]] bool WaitNcSysParEnable(NcMod& drive, uint32_t start_tick);
void WaitNcSysParEnableAllNcMod(nc_list& manager);

/// Until a fresh frame from the drive says that it runs in step with the network.
void WaitDriveSynchron(NcMod& drive, uint32_t timeout_ms);
void WaitDriveSynchronAllNcMod(nc_list& manager);

/// Whether the first channel's status word says so. Traces its changes while the NC application task does not.
[[nodiscard]] bool reports_synchronous(NcMod& drive);

/// Keeps a value of `GeneralStatus`, and traces it if it is a new one.
void note_general_status(NcMod& drive, uint32_t status);

}  // namespace krx
