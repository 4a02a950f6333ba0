// The idents that mark network-trace records.
#include "drive/core/config/trace_idents.h"

namespace krx {
namespace {

using Role = NetTraceIdentEntry::Role;

constexpr uint32_t kFirstPowerlinkBase = 1'000'000;
constexpr uint32_t kFirstHvlBase = 2'000'000;
// The second POWERLINK interface starts at 1010000. The highest ident of node 254 is 6509 + 253 =
// 6762 above the base, so the ranges of neighbouring interfaces do not meet.
constexpr uint32_t kIdentsPerInterface = 10'000;

// Above the base of an interface; without a base they are the manager's own.
constexpr uint32_t kBroadcast = 180;
constexpr uint32_t kGlobal = 6000;

struct DriveIdent {
    // Which field of the drive's idents a row fills, so that one loop can serve them all.
    uint32_t NetTraceIdents::*member;
    Role role;
    uint32_t first;   ///< That of node 1, above the base.
    // The four idents of a cyclic or acyclic group lie side by side, so a node's next neighbour is
    // 4 further on. Rows with stride 1 have a block of their own: information runs from 6001 to
    // 6254 for nodes 1 to 254, and the next block begins at 6255.
    uint32_t stride;  ///< From node to node.
};

/// In the order of the description head.
constexpr DriveIdent kDriveIdents[] = {
    {&NetTraceIdents::ident_cyc_wr_requ, Role::WriteRequest, 1286, 4},
    {&NetTraceIdents::ident_cyc_wr_resp, Role::WriteResponse, 1287, 4},
    {&NetTraceIdents::ident_cyc_rd_requ, Role::ReadRequest, 1288, 4},
    {&NetTraceIdents::ident_cyc_rd_resp, Role::ReadResponse, 1289, 4},
    {&NetTraceIdents::ident_acyc_wr_requ, Role::WriteRequest, 2414, 4},
    {&NetTraceIdents::ident_acyc_wr_resp, Role::WriteResponse, 2415, 4},
    {&NetTraceIdents::ident_acyc_rd_requ, Role::ReadRequest, 2416, 4},
    {&NetTraceIdents::ident_acyc_rd_resp, Role::ReadResponse, 2417, 4},
    {&NetTraceIdents::ident_status, Role::Status, 254, 1},
    {&NetTraceIdents::ident_info, Role::Information, 6001, 1},
    {&NetTraceIdents::ident_ncman_err, Role::Information, 6255, 1},
    {&NetTraceIdents::ident_transfer, Role::Transfer, 6509, 1},
};
// The writer fills the entries without counting them, so the room reserved for one more drive must
// equal the number of rows.
static_assert(net_trace_entry_count(0, 1) - net_trace_entry_count(0, 0) == std::size(kDriveIdents));

// Writes the entries front to back: the manager's own, then for each interface its two common ones
// followed by those of its drives. The entries must have been sized for exactly these interfaces
// and drives.
class IdentWriter {
public:
    explicit IdentWriter(nc_list& manager) : manager_(manager), next_(manager.trace.entries().begin()) {
        // Still carries the manager's network, since add_interfaces has not yet set another.
        describe(kGlobal, 0, Role::Information);
    }

    void add_interfaces(NcDriveKind kind, size_t count, uint32_t first_base) {
        // Network and interface index are kept in members, and describe puts them into each entry
        // that follows.
        network_ = static_cast<uint8_t>(network_kind_of(kind));
        for (size_t index = 0; index < count; ++index) {
            interface_index_ = static_cast<uint8_t>(index);
            const uint32_t base = first_base + kIdentsPerInterface * index;
            describe(base + kBroadcast, NetTraceIdentEntry::kInterfaceNode, Role::Broadcast);
            describe(base + kGlobal, NetTraceIdentEntry::kInterfaceNode, Role::Information);
            for (NcMod& drive : manager_.drives) {
                if (drive.kind == kind && drive.interface_index == index) add_drive(drive, base);
            }
        }
    }

private:
    void add_drive(NcMod& drive, uint32_t base) {
        drive.idents = {.ident_global = kGlobal, .ident_request = base + kGlobal, .ident_broadcast = base + kBroadcast};
        for (const DriveIdent& ident : kDriveIdents) {
            // Nodes count from 1. On the first POWERLINK interface, node 3 gets 1000000 + 1286 + 4
            // * 2 = 1001294 for its cyclic write request.
            drive.idents.*ident.member = base + ident.first + ident.stride * (drive.node - 1U);
            describe(drive.idents.*ident.member, drive.node, ident.role);
        }
    }

    void describe(uint32_t ident, uint8_t node, Role role) {
        *next_++ = {
            .ident = ident, .network = network_, .interface_index = interface_index_, .node = node, .role = role};
    }

    nc_list& manager_;
    std::span<NetTraceIdentEntry>::iterator next_;
    uint8_t network_ = NetTraceIdentEntry::kManagerNetwork;
    uint8_t interface_index_ = 0;
};

}  // namespace

// Needs the drives, both interface lists and the room for the entries to be in place.
void assign_trace_idents(nc_list& manager) {
    IdentWriter writer(manager);
    writer.add_interfaces(NcDriveKind::Powerlink, manager.plk_interfaces.size(), kFirstPowerlinkBase);
    writer.add_interfaces(NcDriveKind::Hvl, manager.hvl_interfaces.size(), kFirstHvlBase);

    NetTraceIdents& global = manager.global_drive.idents;
    // Must follow both calls above, because the first drive has no idents before them. The global
    // drive shares that drive's cyclic, acyclic and status idents; the lines below replace the
    // others with the manager's own, which have no base.
    global = manager.first_drive().idents;
    global.ident_request = global.ident_info = global.ident_ncman_err = global.ident_transfer = kGlobal;
    global.ident_broadcast = kBroadcast;
}

}  // namespace krx
