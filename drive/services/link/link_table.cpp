// The table through which a commissioning tool finds every NC object and its application structure.
#include <new>

#include "drive/core/runtime/link_handlers.h"
#include "drive/core/support/heap.h"

namespace krx {
namespace {

// The information idents of an interface, which the tool shows: above the interface's base, with the role it reads.
constexpr uint32_t kIdentsPerInterface = 10'000;
constexpr uint32_t kFirstLinkedIdent = 6000;
constexpr uint32_t kLastLinkedIdent = 6761;
constexpr auto kLinkedRole = NetTraceIdentEntry::Role{1};

void mark_linked_idents(const net_trace& trace) {
    for (NetTraceIdentEntry& entry : trace.entries()) {
        if (entry.network == NetTraceIdentEntry::kManagerNetwork) continue;
        const uint32_t above_base = entry.ident % kIdentsPerInterface;
        if (above_base >= kFirstLinkedIdent && above_base <= kLastLinkedIdent) entry.role = kLinkedRole;
    }
}

uint16_t init_error_mark(const err_rec& error) {
    return error.failed() ? kLinkInitErrorMark : 0;
}

NcLinkEntry entry_of(const NcObj& object, uint16_t index) {
    const NcMod& drive = *object.drive;
    const bool on_a_drive = &drive != &drive.manager->global_drive;
    NcLinkEntry entry{.type = object.type,
                      .node = drive.node,
                      .channel = object.channel,
                      .interface_index = drive.interface_index,
                      .reserved5 = {},
                      .drive_kind = on_a_drive ? drive.kind : NcDriveKind{},
                      .init_error = init_error_mark(drive.init_error),
                      .structure = link_address(object.head.application),
                      .identity = {}};
    const NcLinkIdentity identity{.object = const_cast<NcObj*>(&object),
                                  .index = index,
                                  .structure_size = object.header().size,
                                  .software_id = static_cast<uint8_t>(object.software_id),
                                  .drive_channels = drive.channel_count};
    store_le(entry.identity.data(), identity);
    return entry;
}

}  // namespace

void nclink_init(nc_list& manager) {
    NcLinkHeader& header = manager.link;
    if (manager.nc_link.table != nullptr || header.result != 0) return;
    mark_linked_idents(manager.trace);

    const size_t count = manager.objects.size();
    if (count == 0) {
        header.result = link_word(NcLinkResult::NoObjects);
        return;
    }
    const size_t table_size = sizeof(NcLinkTableHead) + count * sizeof(NcLinkEntry);
    const size_t context_at =
        (table_size + alignof(NcLinkContext) - 1) / alignof(NcLinkContext) * alignof(NcLinkContext);
    HeapBuffer block;
    if (const uint16_t status = block.allocate(context_at + sizeof(NcLinkContext)); status != 0) {
        header.result = link_word(NcLinkResult::NoMemory);
        header.status = status;
        return;
    }
    // Kept for the module's life, like the manager record: the tool may hold the addresses.
    uint8_t* const memory = block.release().data();

    auto* const head = new (memory) NcLinkTableHead{.handover_error = 0,
                                                    .fifo_status = 0,
                                                    .manager_version = manager.version,
                                                    .init_error = init_error_mark(manager.init_error),
                                                    .object_count = static_cast<uint16_t>(count),
                                                    .reserved10 = {}};
    auto* const entries = new (memory + sizeof(NcLinkTableHead)) NcLinkEntry[count];
    for (size_t index = 0; index < count; ++index) {
        NcObj& object = manager.objects[index];
        entries[index] = entry_of(object, static_cast<uint16_t>(index));
        object.link.entry = &entries[index];
    }
    manager.nc_link = {.table = head, .entries = {entries, count}, .context = new (memory + context_at) NcLinkContext};

    header.table = link_address(head);
    header.markers = NcLinkHeader::kMarkers;
}

}  // namespace krx
