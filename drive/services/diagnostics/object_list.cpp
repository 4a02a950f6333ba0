// Builds the object list from the deployment, and checks idents against it.
#include "drive/services/diagnostics/object_list.h"

#include <mutex>
#include <utility>

#include "drive/core/support/status.h"
#include "drive/services/actions/diagnostics_entry.h"

namespace krx {

// Picks the axes out of the deployment and keeps them as an array whose element addresses serve as
// idents. The array is built privately and then swapped in under the global data lock, so a task
// that calls object_of sees either no entries or a complete list. An ident is checked by
// arithmetic against the array before it is used as an entry.
bool VdgMotion_Axis(const NcObjDepl& record) {
    return (record.type == NcObjDepl::Type::Axis || record.type == NcObjDepl::Type::VirtualAxis) &&
           record.software_id == kOwnSoftwareId;
}

bool ObjectList::VdgMotion_CreateNcConfig(const nc_list& manager, err_rec& status) {
    if (!clear(manager)) return set_error(status, NcErrorNumber::VdgMemoryFreeFailed);
    // Room for every deployment record, an upper bound, since records that are no axes are skipped
    // below.
    if (memory_.allocate(manager.deployment.size() * sizeof(ObjectEntry)) != 0) {
        return set_error(status, NcErrorNumber::VdgMemoryAllocFailed);
    }
    auto* const first = reinterpret_cast<ObjectEntry*>(memory_.data());
    size_t count = 0;
    for (const NcObjDepl& record : manager.deployment) {
        if (VdgMotion_Axis(record)) std::construct_at(first + count++)->record = &record;
    }
    exchange_entries(manager, {first, count});
    return true;
}

ObjectEntry* ObjectList::find(uint32_t ident) const {
    // An ident below the array wraps to a large offset.
    const uint32_t offset = ident - reinterpret_cast<uintptr_t>(entries_.data());
    // The remainder rejects an address inside an entry: one 4 bytes behind an entry's start fails.
    // With an empty list no offset is below the size.
    const bool valid = offset < entries_.size_bytes() && offset % sizeof(ObjectEntry) == 0;
    return valid ? &entries_[offset / sizeof(ObjectEntry)] : nullptr;
}

NcObj* ObjectList::object_of(const nc_list& manager, uint32_t ident) const {
    // Held until the object has been read, because clear can free the entry once it has swapped
    // the list out.
    const std::lock_guard lock(manager.locks.global_data);
    const ObjectEntry* entry = find(ident);
    return entry != nullptr ? entry->record->object : nullptr;
}

std::span<ObjectEntry> ObjectList::exchange_entries(const nc_list& manager, std::span<ObjectEntry> entries) {
    const std::lock_guard lock(manager.locks.global_data);
    return std::exchange(entries_, entries);
}

bool ObjectList::clear(const nc_list& manager) {
    bool freed = true;
    for (ObjectEntry& entry : exchange_entries(manager, {})) {
        // A failed free is noted but does not keep the other buffers from being freed.
        freed &= entry.axis_info.free() == 0;
        freed &= entry.error_list.free() == 0;
        std::destroy_at(&entry);
    }
    // The entries live in this memory, so it goes last; it stands first in the condition so that
    // it is freed even after an earlier failure.
    return memory_.free() == 0 && freed;
}

}  // namespace krx
