// Lays out what a library for virtual drives works on: interfaces, node records, mailboxes and broadcast frames.
// Init phase 0.
#pragma once

#include <cstddef>
#include <span>

#include "drive/core/config/arena.h"
#include "drive/core/model/nc_list.h"

namespace krx {

/// Memory that libraries take from, one after the other.
class LibraryMemory {
public:
    struct Counts {
        size_t interfaces = 0;
        size_t channels = 0;
        size_t frame_bytes = 0;
    };

    LibraryMemory(Arena& arena, const Counts& counts);

    /// Gives the library a further interface, with a node record for each channel of `drives` that is `served`.
    void add_interface(VirtualLibrary& library, std::span<NcMod> drives, size_t frame_size,
                       bool (*served)(const NcMod& drive, uint8_t channel));

private:
    std::span<vdrive::Interface> interfaces_;
    std::span<vdrive::Node> nodes_;
    std::span<vdrive::Mailbox> mailboxes_;
    MutableBytes frames_;
};

/// Hands each HVL interface that has drives to a library: those of the manager's task class to the first, those of the
/// other class to the next.
void HVL_NCCFG_IF_Init(nc_list& manager, LibraryMemory& memory);

}  // namespace krx
