// Reads whether a drive runs its boot loader or its operating system, and switches it between the two.
// A failure ends up in the drive's `boot.error`. Times are ticks.
#pragma once

#include <cstdint>

#include "drive/core/boot/drive_group.h"

namespace krx {

/// How long a drive may take to come back on the network.
inline constexpr uint32_t kBootTimeout = 45 * kTicksPerSecond;

/// The value without which a drive does not start its operating system.
inline constexpr uint16_t kStartSystemKey = 24;

/// The burn status of a drive that has stored a module and has not been restarted since.
inline constexpr uint8_t kBurnStatusBurnt = 16;

/// Chooses drives by whether the last `ChangeBootStateAllNcMod` sent them its command.
enum class BootStateReadMode : uint8_t { All = 0, Changed = 1, Unchanged = 2 };

/// One turn of a reading. A drive that refuses or does not answer is asked again until the time-out.
Progress ReadBootStateNcMod(NcMod& drive, uint32_t timeout);

/// Marks each drive that fails with `boot.state_read.failed`.
void ReadBootStateAllNcMod(nc_list& manager, uint32_t timeout, BootStateReadMode mode = BootStateReadMode::All);

/// After a reset: those that were reset first, because the others may be reachable only through them.
void read_boot_states_after_reset(nc_list& manager);

[[nodiscard]] bool ReadBootState_WithLoop(NcMod& drive, uint32_t timeout);
[[nodiscard]] bool ReadBootStateStepFunction(NcMod& drive);

/// Fails every drive that is in another state.
void TestBootStateAllNcMod(nc_list& manager, BootState expected);

/// One read, for a drive whose system should be running, before it is shown as running: one that has been switched off
/// and on after the last step that would have noticed waits in its boot loader, and may even send frames from there.
/// False, with the reason in `boot.error`, when the drive is in another state or does not answer.
[[nodiscard]] bool system_still_runs(NcMod& drive);

/// The error of a drive that should have been in `expected`.
[[nodiscard]] err_rec wrong_boot_state(const NcMod& drive, BootState expected);

/// Where drives are restarted by hand after a download: fails one that is still waiting for that.
void TestKorvexResetAfterNcSysDL_NcMod(NcMod& drive);
void TestKorvexResetAfterNcSysDL_AllNcMod(nc_list& manager);

/// Sends the interface's cycle-time mode, if it has one.
[[nodiscard]] bool drive_cycle_time_mode_ok(NcMod& drive);

struct BootStateChange {
    BootState target;       ///< `BootLoader` or `System`.
    bool download = false;  ///< Only drives that are getting a module; their network phase stays.
    bool only_if_different = true;
};

/// Also waits until the drive is in the new state.
[[nodiscard]] bool ChangeBootState(NcMod& drive, const BootStateChange& change);

/// The last drive goes first, so that none is cut off by a drive that restarts in front of it. The caller reads the
/// new states. False when no drive had to change.
[[nodiscard]] bool ChangeBootStateAllNcMod(nc_list& manager, const BootStateChange& change);

/// Makes an error of the interface set-up the start-up error of every drive, and empties it.
void WriteBootErrorAllNcMod(nc_list& manager, err_rec& setup_error);

}  // namespace krx
