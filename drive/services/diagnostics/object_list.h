// The axes that the diagnostics manager knows, each with the documents that were last made for it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/heap.h"

namespace krx {

/// Its address is the ident by which actions name the axis.
struct ObjectEntry {
    const NcObjDepl* record = nullptr;
    HeapBuffer axis_info;
    HeapBuffer error_list;

    [[nodiscard]] uint32_t ident() const { return reinterpret_cast<uintptr_t>(this); }
};

/// The diagnostics task's, but for `object_of`.
class ObjectList {
public:
    ~ObjectList() { std::destroy(entries_.begin(), entries_.end()); }

    /// Drops all entries with their documents, and enters the manager's axes. A failure leaves the list empty.
    [[nodiscard]] bool VdgMotion_CreateNcConfig(const nc_list& manager, err_rec& status);

    [[nodiscard]] std::span<ObjectEntry> entries() const { return entries_; }

    // Both give null for anything but the ident of an entry.

    [[nodiscard]] ObjectEntry* find(uint32_t ident) const;
    /// Any task may ask.
    [[nodiscard]] NcObj* object_of(const nc_list& manager, uint32_t ident) const;

private:
    std::span<ObjectEntry> exchange_entries(const nc_list& manager, std::span<ObjectEntry> entries);
    [[nodiscard]] bool clear(const nc_list& manager);

    HeapBuffer memory_;
    std::span<ObjectEntry> entries_;  ///< Changed under "Krx10GlVarCritS".
};

}  // namespace krx
