#include "drive/core/network/coupling_copy.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace krx {
namespace {

void nw_coupling_copy_records(const BroadcastArea& area, uint8_t task_class) {
    for (CopyRecord& copy : area.records.first(area.copy_count)) {
        if (copy.slot->task_class != task_class) continue;
        uint8_t* const stamp = std::ranges::copy(*copy.source, copy.destination).out;
        const uint32_t* const time = copy.slot->coupling.time;
        if (time == nullptr) continue;
        // A value that its sender has not renewed keeps the time at which it was new.
        if (copy.change != nullptr) {
            const uint32_t change = *copy.change;
            if (std::exchange(copy.last_change, change) == change) continue;
        }
        store_le(stamp, *time);
    }
}

}  // namespace

void nw_coupling_timestamp_function(nc_list& manager, uint8_t task_class, uint32_t time) {
    for (BroadcastArea& area : manager.coupling.areas[static_cast<size_t>(Transport::Powerlink)]) {
        for (CouplingSlot& slot : area.slots) {
            if (slot.task_class == task_class) slot.time_stamp = time + slot.timing.min_out_time;
        }
    }
}

void nw_coupling_copy_function(nc_list& manager, uint8_t task_class, uint8_t selection) {
    const std::lock_guard lock(manager.locks.coupling);
    for (size_t transport = 0; transport < NetworkCoupling::kTransports; ++transport) {
        if ((selection & 1U << transport) == 0) continue;
        for (const BroadcastArea& area : manager.coupling.areas[transport]) nw_coupling_copy_records(area, task_class);
    }
}

}  // namespace krx
