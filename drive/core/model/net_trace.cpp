// Turns telegrams and state changes into records of the network trace.
#include "drive/core/model/net_trace.h"

#include <algorithm>
#include <array>

namespace krx {

// Packs codes, values and cyclic telegrams into eight-byte payloads and passes them all through
// `wr_net_trace`, the one place here that appends to the manager's ring. The writers differ in the
// ident they choose: by scope for information records, by read or write access for telegrams, a
// fixed one for status words. The two entries at the end first resolve a handle to its object,
// then use the same writers.
std::atomic<bool> get_p_netdat_NoNetTrace{false};
std::atomic<netdat*> p_netdat_NoNetTrace{nullptr};

namespace {

uint32_t ident_of(const NcMod& drive, TraceScope scope) {
    switch (scope) {
        case TraceScope::Interface: return drive.idents.ident_request;
        case TraceScope::Global: return drive.idents.ident_global;
        default: return drive.idents.ident_info;
    }
}

void write_info(NcMod& drive, uint32_t ident, uint8_t extra, uint8_t channel, NetTraceCode code, Bytes value) {
    wr_net_trace(drive, ident, net_trace_data(code, value), 0, 0, extra, channel);
}

void write_telegram(NcMod& drive, uint32_t ident, const CycTelegram& telegram, uint8_t extra, uint8_t channel) {
    wr_net_trace(drive, ident, net_trace_data(telegram.par_id, telegram.data), telegram.kind, telegram.counter, extra,
                 channel);
}

Access access_of(const CycTelegram& telegram) {
    // Masks away the other bits of the kind, so that the result can be compared with
    // `Access::Write`; whatever is not a write is then traced as a read.
    return static_cast<Access>(telegram.kind & static_cast<uint8_t>(Access::Write));
}

void write_request(NcMod& drive, Access access, uint8_t extra, uint8_t channel) {
    const uint32_t ident = access == Access::Write ? drive.idents.ident_cyc_wr_requ : drive.idents.ident_cyc_rd_requ;
    write_telegram(drive, ident, drive.channels[channel].cyclic.output.telegram, extra, channel);
}

void write_response(NcMod& drive, Access access, uint8_t extra, uint8_t channel) {
    const uint32_t ident = access == Access::Write ? drive.idents.ident_cyc_wr_resp : drive.idents.ident_cyc_rd_resp;
    write_telegram(drive, ident, drive.channels[channel].cyclic.input.telegram, extra, channel);
}

}  // namespace

NetTraceData net_trace_data(NetTraceCode code, Bytes value) {
    NetTraceData data{};
    store_le(data.data(), code);
    // Six bytes remain behind the two-byte code: a one-byte value leaves five zeros after it, and
    // a ten-byte value loses its last four.
    std::copy_n(value.begin(), std::min(value.size(), data.size() - sizeof(code)), data.begin() + sizeof(code));
    return data;
}

NetTraceData net_trace_data(DrvParId id, Bytes value) {
    return net_trace_data(net_trace_code(id), value);
}

void wr_net_trace(NcMod& drive, uint32_t ident, const NetTraceData& data, uint8_t kind, uint8_t counter, uint8_t extra,
                  uint8_t channel) {
    nc_list& manager = *drive.manager;
    const auto clock = manager.yt.siosGetTimeStamp != nullptr ? manager.yt.siosGetTimeStamp : &RtkReadUsecCounter;
    // The leading 0 only holds the place of the time, which `append` fills from `clock` while it
    // holds the ring's lock.
    netdat* record = manager.trace.append({0, ident, data, kind, counter, extra, channel}, clock);
    // While the trace is off there is no record, and the flag stays set for the first one that is
    // really stored.
    if (record != nullptr && get_p_netdat_NoNetTrace) {
        get_p_netdat_NoNetTrace = false;
        p_netdat_NoNetTrace = record;
    }
}

void write_info_net_trace(NcMod& drive, uint8_t extra, uint8_t channel, NetTraceCode code, uint16_t a, uint16_t b,
                          uint16_t c) {
    write_info(drive, drive.idents.ident_info, extra, channel, code, bytes_of(std::array{a, b, c}));
}

void write_info_net_trace_pardat1B(NcMod& drive, TraceScope scope, uint8_t extra, uint8_t channel, NetTraceCode code,
                                   uint8_t value) {
    write_info(drive, ident_of(drive, scope), extra, channel, code, bytes_of(value));
}

void write_info_net_trace_pardat4B(NcMod& drive, TraceScope scope, uint8_t extra, uint8_t channel, NetTraceCode code,
                                   uint32_t value) {
    write_info(drive, ident_of(drive, scope), extra, channel, code, bytes_of(value));
}

void write_info_net_trace_pardat6B(NcMod& drive, TraceScope scope, uint8_t extra, uint8_t channel, NetTraceCode code,
                                   Bytes value) {
    write_info(drive, ident_of(drive, scope), extra, channel, code, value);
}

void write_status4B_net_trace(NcMod& drive, uint8_t extra, uint8_t channel, NetTraceCode code, uint32_t value) {
    write_info(drive, drive.idents.ident_status, extra, channel, code, bytes_of(value));
}

bool note_drive_status(NcMod& drive, uint8_t channel, DriveStatus status) {
    StatusWatch& watch = drive.channels[channel].status_watch;
    watch.current = status;
    // `current` has been updated by now even for a repeat; only the record is skipped. With 0x10
    // as the previous word, the words 0x10, 0x30, 0x30 return false, true, false and write one
    // record.
    if (watch.previous == status.word) return false;
    watch.previous = status.word;
    write_status4B_net_trace(drive, drive.module(channel).trace_extra(), channel,
                             net_trace_code(DrvParId::CyclicStatus), status.word);
    return true;
}

void write_global_info_net_trace(NcMod& drive, TraceScope scope, NetTraceCode code, uint16_t a, uint16_t b,
                                 uint16_t c) {
    // Passing `Drive` on unchanged would put the record under the information ident, so everything
    // but `Global` is turned into `Interface` first.
    const uint32_t ident = ident_of(drive, scope == TraceScope::Global ? scope : TraceScope::Interface);
    write_info(drive, ident, 0, 0, code, bytes_of(std::array{a, b, c}));
}

void write_cyc_requ_net_trace(NcMod& drive, uint8_t extra, uint8_t channel) {
    write_request(drive, access_of(drive.channels[channel].cyclic.output.telegram), extra, channel);
}

void write_cyc_resp_net_trace(NcMod& drive, uint8_t extra, uint8_t channel) {
    write_response(drive, access_of(drive.channels[channel].cyclic.input.telegram), extra, channel);
}

// `access` picks the idents of both records, whatever kind the telegrams carry. They are read from
// the channel as they stand now, so call this before the next request replaces them; the records
// bear the time of this call, not that of the exchange.
void write_last_requ_resp_net_trace(NcMod& drive, Access access, uint8_t extra, uint8_t channel) {
    write_request(drive, access, extra, channel);
    write_response(drive, access, extra, channel);
}

void NetTraceInfo_pardat6B(NcStructHeader* handle, uint8_t selector, uint8_t extra, uint8_t channel, uint16_t code,
                           const uint8_t* data) {
    if (p_nc_list == nullptr || data == nullptr) return;

    NcMod* drive = &p_nc_list->first_drive();
    TraceScope scope = TraceScope::Global;
    if (const NcObj* object = object_of_handle(handle).object) {
        extra = object->trace_extra();
        channel = object->channel;
        // Objects of other software still lend their extra and channel, but their record stays
        // with the first drive in global scope, and `selector` is ignored.
        if (object->software_id == NcSoftwareId::Manager) {
            drive = object->drive;
            scope = TraceScope{selector};
        }
    }
    write_info_net_trace_pardat6B(*drive, scope, extra, channel, NetTraceCode{code}, {data, sizeof(ParData)});
}

void NetTraceInfo_MC_FB(nc_list* manager, NcStructHeader* handle, uint8_t selector, uint16_t code, uint16_t a,
                        uint16_t b, uint16_t c) {
    if (manager == nullptr || manager->config.trace_mc_actions == 0) return;

    const TraceScope scope{selector};
    const NcObj* object = object_of_handle(handle).object;
    // A global record needs no object, so it is written even for a handle that resolves to none.
    // The other scopes take their drive from the object and write nothing without it; a selector
    // above 2 writes nothing either.
    if (scope == TraceScope::Global) {
        write_global_info_net_trace(manager->first_drive(), scope, NetTraceCode{code}, a, b, c);
    } else if (scope == TraceScope::Interface && object != nullptr) {
        write_global_info_net_trace(*object->drive, scope, NetTraceCode{code}, a, b, c);
    } else if (scope == TraceScope::Drive && object != nullptr) {
        write_info_net_trace(*object->drive, object->trace_extra(), object->channel, NetTraceCode{code}, a, b, c);
    }
}

}  // namespace krx
