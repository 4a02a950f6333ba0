// Where acyclic telegrams travel, and the clock that their time-outs go by: the network driver and the system's ticks
// for a real drive, a mailbox and the manager's cycles for a virtual one. Nothing else tells the two apart.
// No function here waits.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/bytes.h"
#include "platform/powerlink.h"

namespace krx {

/// A mailbox may advance the telegram's counter, and the drive's with it.
[[nodiscard]] pl::Status send_telegram(NcMod& drive, AcycTransfer& transfer);

/// `pl::kNothingReceived`, or the oldest telegram, cut to `buffer`.
[[nodiscard]] pl::Status receive_telegram(NcMod& drive, uint8_t channel, MutableBytes buffer, uint32_t& received);

/// In the unit of `AcycChannel::timeout`.
[[nodiscard]] uint32_t acyclic_clock(const NcMod& drive);
[[nodiscard]] uint32_t acyclic_timeout_usec(const NcMod& drive);

/// Opens the channels of every real drive that lacks them. A failure becomes the drive's init error. Idle task.
void nc_net_AcycOpenAllNcMod(nc_list& manager);

}  // namespace krx
