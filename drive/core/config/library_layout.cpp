#include "drive/core/config/library_layout.h"

namespace krx {
namespace {

template <typename T>
T* take_first(std::span<T>& area, size_t count = 1) {
    T* const first = area.data();
    area = area.subspan(count);
    return first;
}

}  // namespace

LibraryMemory::LibraryMemory(Arena& arena, const Counts& counts)
    : interfaces_(arena.take<vdrive::Interface>(counts.interfaces)),
      nodes_(arena.take<vdrive::Node>(counts.channels)),
      mailboxes_(arena.take<vdrive::Mailbox>(counts.channels)),
      frames_(arena.take<uint8_t>(counts.frame_bytes)) {}

void LibraryMemory::add_interface(VirtualLibrary& library, std::span<NcMod> drives, size_t frame_size,
                                  bool (*served)(const NcMod& drive, uint8_t channel)) {
    vdrive::Interface& interface = *take_first(interfaces_);
    interface = {.index = drives.front().interface_index,
                 .nodes = nodes_.data(),
                 .broadcast_size = frame_size,
                 .broadcast = take_first(frames_, frame_size)};
    if (library.configuration.interface_count++ == 0) library.configuration.interfaces = &interface;

    for (NcMod& drive : drives) {
        for (uint8_t channel = 0; channel < kChannelsPerDrive; ++channel) {
            if (!served(drive, channel)) continue;
            vdrive::Mailbox* const mailbox = drive.acyclic.mailboxes[channel] = take_first(mailboxes_);
            *take_first(nodes_) = {
                .number = drive.node, .channel = channel, .request = &mailbox->request, .response = &mailbox->response};
            ++interface.node_count;
        }
    }
}

void HVL_NCCFG_IF_Init(nc_list& manager, LibraryMemory& memory) {
    auto library = manager.hvl.libraries.begin();
    for (const bool own_class : {true, false}) {
        for (size_t index = 0; index < manager.hvl_interfaces.size(); ++index) {
            const HvlIf& settings = manager.hvl_interfaces[index];
            if (settings.node_count == 0 || (settings.task_class == manager.cycle.task_class) != own_class) continue;
            library->configuration.task_class = settings.task_class;
            memory.add_interface(*library, manager.drives_on(NcDriveKind::Hvl, index), settings.data_size,
                                 [](const NcMod& /*drive*/, uint8_t channel) { return channel == 0; });
        }
        if (library->configuration.interface_count != 0) ++library;
    }
}

}  // namespace krx
