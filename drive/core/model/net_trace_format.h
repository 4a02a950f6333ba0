// The buffer of the network trace, as a front end finds it in a saved copy: a description head, its ident entries,
// the ring's control block and the ring of records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "drive/include/nc_types.h"

namespace krx {

using NetTraceData = std::array<uint8_t, 8>;  ///< A parameter ID or an information code, and six bytes.

struct netdat {
    uint32_t time;  ///< Microseconds.
    uint32_t ident;
    NetTraceData data;
    uint8_t kind;  ///< Of a telegram, like `counter`; 0 in information records.
    uint8_t counter;
    uint8_t extra;  ///< As a rule the type of the NC object concerned.
    uint8_t channel;
};
static_assert(sizeof(netdat) == 20 && offsetof(netdat, kind) == 16);

/// A ring of 65536 records or more uses the long members, and a smaller one lacks them.
struct net_trace_ctrl {
    static constexpr size_t kShortSize = 16;
    static constexpr uint32_t kLongFrom = 65536;
    static constexpr uint8_t kFormatBits = 0x07;

    uint16_t write_index;
    uint16_t record_count;
    uint8_t active;
    uint8_t format;
    uint16_t restart_index;
    Reserved<8> reserved;
    uint32_t long_write_index;
    uint32_t long_record_count;
    uint32_t long_restart_index;
};
static_assert(sizeof(net_trace_ctrl) == 28 && offsetof(net_trace_ctrl, long_write_index) == net_trace_ctrl::kShortSize);

/// Either the short or the long pair of control address and entry count is set.
struct NetTraceHead {
    static constexpr std::array<uint8_t, 4> kMagic{0xBD, 0x37, 0x86, 0x35};

    net_trace_ctrl* control;
    uint16_t entry_count;
    Reserved<2> reserved6;
    std::array<uint8_t, 4> magic;
    net_trace_ctrl* long_control;
    uint32_t long_entry_count;
    Reserved<1> reserved20;
    NcSoftwareId software_id;
    uint16_t manager_version;
};
static_assert(sizeof(NetTraceHead) == 24 && offsetof(NetTraceHead, long_control) == 12);

/// Says whose records an ident marks.
struct NetTraceIdentEntry {
    static constexpr uint8_t kManagerNetwork = 254;
    static constexpr uint8_t kInterfaceNode = 255;

    enum class Role : uint8_t {
        Broadcast = 1,
        WriteRequest = 2,
        WriteResponse = 3,
        ReadRequest = 4,
        ReadResponse = 5,
        Status = 6,
        Information = 7,
        Transfer = 8,
    };

    uint32_t ident;
    Reserved<2> reserved4;
    uint8_t network;  ///< An `NcNetworkKind`, or `kManagerNetwork`.
    uint8_t interface_index;
    uint8_t node;
    Reserved<1> reserved9;
    Role role;
    Reserved<1> reserved11;
};
static_assert(sizeof(NetTraceIdentEntry) == 12 && offsetof(NetTraceIdentEntry, role) == 10);

/// The idents under which one drive writes.
struct NetTraceIdents {
    uint32_t ident_global;
    uint32_t ident_request;  ///< The interface's, like the next one.
    uint32_t ident_broadcast;
    uint32_t ident_status;
    uint32_t ident_cyc_wr_requ;
    uint32_t ident_cyc_wr_resp;
    uint32_t ident_cyc_rd_requ;
    uint32_t ident_cyc_rd_resp;
    uint32_t ident_acyc_wr_requ;
    uint32_t ident_acyc_wr_resp;
    uint32_t ident_acyc_rd_requ;
    uint32_t ident_acyc_rd_resp;
    uint32_t ident_info;
    uint32_t ident_ncman_err;
    uint32_t ident_transfer;
};

}  // namespace krx
