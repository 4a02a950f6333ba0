// How long the drive manager's jobs may take on one drive: built from the time-outs that the manager derives for the
// drive's parameter channels, and from the number of requests that a job makes.
#pragma once

#include <algorithm>
#include <chrono>

#include "drive/core/model/nc_list.h"
#include "sim/kernel/clock.h"

namespace soak::limits {

using namespace std::chrono_literals;

/// The platform tick in which a POWERLINK drive's acyclic time-out counts.
inline constexpr sim::Duration kTick = 10ms;

/// On top of every limit: the steps between two requests, and the cycles in which an end becomes visible.
inline constexpr sim::Duration kMargin = 50ms;

/// Commands of one channel take turns at its one cyclic parameter channel: three objects, each with a normal and a
/// high-priority slot.
inline constexpr unsigned kCommandsPerChannel = 6;

/// One request over the cyclic parameter channel: it counts as unanswered one cycle after its time-out count, and
/// the command's next step sends in the cycle after that.
inline sim::Duration cyclic_request(const krx::NcMod& drive) {
    return std::chrono::microseconds(uint64_t{drive.timing.cycle} * (drive.timing.cyclic_timeout + 2U));
}

/// One request over the acyclic channel with its repetitions: each try waits out the time-out and a tick.
inline sim::Duration acyclic_request(const krx::NcMod& drive, unsigned repetitions = 3) {
    return (repetitions + 1) * (drive.acyclic.timeout + 1) * kTick;
}

/// The longest list that a command sends.
inline constexpr unsigned kList = krx::ParameterList::kCapacity;

// The number of requests of the everyday axis commands: the parameter groups that each initialises, and its own.
inline constexpr unsigned kGlobalInit = 7 * kList;
inline constexpr unsigned kSwitchOn = 2 * kList + 1;  ///< The controller group comes in two lists.
inline constexpr unsigned kHoming = kList + 1;
inline constexpr unsigned kMovement = kList + 2;  ///< With the target's mode.
inline constexpr unsigned kService = 2;           ///< A parameter and, for a text, its unit.

/// A command of at most `requests` requests, while the other commands of its channel may run too. One of those may
/// be a request of the service interface, which goes over the acyclic channel while the drive is not in cyclic
/// operation.
inline sim::Duration command(const krx::NcMod& drive, unsigned requests) {
    return kCommandsPerChannel * requests * cyclic_request(drive) + kService * acyclic_request(drive) + kMargin;
}

/// Requests that the manager may make by itself between the caller's commands of an axis: the read of the homing's
/// results after the drive shows it homed, or of an error that the drive announces.
inline constexpr unsigned kAutomatic = 2;

/// The cycles from the answer to a halt until its caller can see the axis stand: the drive sends the status of the
/// standstill in its next frame, and the manager takes that frame in the cycle after; one more for the moment in the
/// cycle at which the drive comes to rest.
inline constexpr unsigned kCyclesToShowAStandstill = 3;

/// An ordinary halt of an axis: its high-priority request goes out once the command that holds the channel has made
/// its last `requests_ahead` requests, and the one of those that was under way when the halt came; each is answered
/// or overdue within a request's time. Then the halt's own request, the drive's braking from its highest speed, and
/// the cycles in which the standstill shows.
inline sim::Duration halt(const krx::NcMod& drive, unsigned requests_ahead, sim::Duration braking) {
    return (requests_ahead + 2) * cyclic_request(drive) + braking +
           std::chrono::microseconds(uint64_t{drive.timing.cycle} * kCyclesToShowAStandstill);
}

/// The half second that a drive's re-initialisation waits before it looks at the drive again.
inline constexpr sim::Duration kReinitialisationDelay = 500ms;

/// How long a drive may be cut off so that the manager takes it back without a reset: its live sign may stand still
/// for the limit's cycles, and the re-initialisation that follows waits its delay before it looks at the drive.
inline sim::Duration short_loss(const krx::NcMod& drive) {
    return std::chrono::microseconds(uint64_t{drive.timing.cycle} * drive.live_sign.limit) + kReinitialisationDelay;
}

/// A data block of this size: its index, its block parameter (written again after a refusal) and its segments.
inline constexpr unsigned block_requests(size_t bytes) {
    constexpr size_t kSegment = 252;
    return 2 + 3 + static_cast<unsigned>((bytes + kSegment - 1) / kSegment);
}

/// A drive's part of a parameter trace: setting up ten parameters, the start, polls of its status and the upload of
/// a short recording in a few segments.
inline constexpr unsigned kTraceRequestsPerDrive = 32;

/// A recording of this length, and a sample more.
inline sim::Duration recording(float seconds, float sampling) {
    return std::chrono::duration_cast<sim::Duration>(std::chrono::duration<float>(seconds + sampling));
}

}  // namespace soak::limits
