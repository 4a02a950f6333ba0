// The one-byte flags with which a task claims a command slot or a channel.
#pragma once

#include <atomic>
#include <cstdint>

#include "drive/core/support/critical_section.h"

namespace krx {

/// Set by `sem_alloc`; its owner gives it back by storing 0.
using BusyFlag = std::atomic<uint8_t>;

/// Claims a flag under "Krx10CmdSema". False when it is taken or the section cannot be entered.
[[nodiscard]] inline bool sem_alloc(BusyFlag& busy, const CriticalSection& section) {
    if (!section.enter()) return false;
    const bool free = busy == 0;
    if (free) busy = 1;
    section.unlock();
    return free;
}

}  // namespace krx
