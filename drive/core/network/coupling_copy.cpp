#include "drive/core/network/coupling_copy.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace krx {
namespace {

/// The records up to the published count are whole and never change again but for `last_change`, which only their
/// own task class writes; so the copy needs no lock, and a record added meanwhile is run from the next cycle on.
void nw_coupling_copy_records(BroadcastArea& area, uint8_t task_class) {
    const size_t count = std::atomic_ref(area.copy_count).load(std::memory_order_acquire);
    for (CopyRecord& copy : area.records.first(count)) {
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
    for (size_t transport = 0; transport < NetworkCoupling::kTransports; ++transport) {
        if ((selection & 1U << transport) == 0) continue;
        for (BroadcastArea& area : manager.coupling.areas[transport]) nw_coupling_copy_records(area, task_class);
    }
}

}  // namespace krx
