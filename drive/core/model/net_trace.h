// The writers of the network trace. Any task may call them; each is one short critical section.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"
#include "drive/include/net_trace_codes.h"

namespace krx {

/// Whose record it is.
enum class TraceScope : uint8_t { Drive = 0, Interface = 1, Global = 2 };

/// While the flag is set, the next record leaves its address behind and clears it. That marks the manager's start
/// record, in which the first untraced read is noted.
extern std::atomic<bool> get_p_netdat_NoNetTrace;
extern std::atomic<netdat*> p_netdat_NoNetTrace;

/// A parameter ID or an information code, followed by as much of `value` as fits, or by zeros.
[[nodiscard]] NetTraceData net_trace_data(DrvParId id, Bytes value);
[[nodiscard]] NetTraceData net_trace_data(NetTraceCode code, Bytes value);

void wr_net_trace(NcMod& drive, uint32_t ident, const NetTraceData& data, uint8_t kind, uint8_t counter, uint8_t extra,
                  uint8_t channel);

void write_info_net_trace(NcMod& drive, uint8_t extra, uint8_t channel, NetTraceCode code, uint16_t a, uint16_t b = 0,
                          uint16_t c = 0);
void write_info_net_trace_pardat1B(NcMod& drive, TraceScope scope, uint8_t extra, uint8_t channel, NetTraceCode code,
                                   uint8_t value);
void write_info_net_trace_pardat4B(NcMod& drive, TraceScope scope, uint8_t extra, uint8_t channel, NetTraceCode code,
                                   uint32_t value);
/// Takes up to six bytes.
void write_info_net_trace_pardat6B(NcMod& drive, TraceScope scope, uint8_t extra, uint8_t channel, NetTraceCode code,
                                   Bytes value);
void write_status4B_net_trace(NcMod& drive, uint8_t extra, uint8_t channel, NetTraceCode code, uint32_t value);

/// Makes a status word the channel's current one, and traces it if it is a new one. True for a new one.
bool note_drive_status(NcMod& drive, uint8_t channel, DriveStatus status);

/// Any scope but `Global` means the drive's interface.
void write_global_info_net_trace(NcMod& drive, TraceScope scope, NetTraceCode code, uint16_t a, uint16_t b = 0,
                                 uint16_t c = 0);

// The telegram that a channel sends or has received; its kind chooses between the read and the write ident.
void write_cyc_requ_net_trace(NcMod& drive, uint8_t extra, uint8_t channel);
void write_cyc_resp_net_trace(NcMod& drive, uint8_t extra, uint8_t channel);

/// Both, for an untraced request whose answer turned out to be of interest.
void write_last_requ_resp_net_trace(NcMod& drive, Access access, uint8_t extra, uint8_t channel);

// Entries for the motion libraries; `selector` is a `TraceScope`.
void NetTraceInfo_pardat6B(NcStructHeader* handle, uint8_t selector, uint8_t extra, uint8_t channel, uint16_t code,
                           const uint8_t* data);
void NetTraceInfo_MC_FB(nc_list* manager, NcStructHeader* handle, uint8_t selector, uint16_t code, uint16_t a,
                        uint16_t b, uint16_t c);

}  // namespace krx
