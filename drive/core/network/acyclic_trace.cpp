#include "drive/core/network/acyclic_trace.h"

#include <utility>

#include "drive/core/model/net_trace.h"

namespace krx {
namespace {

/// Written segments are firmware before cyclic operation; read segments are trace data during it.
bool is_bulk_segment(const NcMod& drive, DrvParId par_id) {
    return par_id == (drive.phase.cyclic_service ? DrvParId::ReadSegment : DrvParId::WriteSegment);
}

void trace_status_change(NcMod& drive, const AcycTransfer& transfer, const AcycTelegram& response) {
    uint8_t& last = drive.acyclic.traced_trace_status[transfer.request.channel()];
    if (std::exchange(last, response.data[0]) == response.data[0]) return;
    const uint32_t ident = drive.idents.ident_status != 0 ? drive.idents.ident_status : response_ident(drive, response);
    trace_telegram(drive, ident, response, transfer.extra);
}

void trace_error_answer(NcMod& drive, const AcycTransfer& transfer, const AcycTelegram& response) {
    const AcycTelegram& request = transfer.request;

    // Older drives do not know the identification block. That is no fault, and should not look like one.
    const bool unknown_id = load_le<NcErrorNumber>(response.data.data()) == NcErrorNumber::DriveInvalidParameterId;
    if (request.par_id == DrvParId::IdentificationData && unknown_id) {
        wr_net_trace(drive, drive.idents.ident_acyc_rd_resp, net_trace_data(request.par_id, {}), response.kind,
                     response.counter, transfer.extra, request.channel());
        return;
    }
    // A refused firmware segment is told by the download's error record, and would only crowd the trace.
    if (request.par_id == DrvParId::WriteSegment && is_bulk_segment(drive, request.par_id)) return;
    if (transfer.untraced || (request.par_id == DrvParId::ReadSegment && is_bulk_segment(drive, request.par_id))) {
        trace_telegram(drive, request_ident(drive, request), request, transfer.extra);
    }
    trace_telegram(drive, response_ident(drive, response), response, transfer.extra);
}

}  // namespace

void trace_telegram(NcMod& drive, uint32_t ident, const AcycTelegram& telegram, uint8_t extra) {
    wr_net_trace(drive, ident, net_trace_data(telegram.par_id, telegram.data), telegram.kind, telegram.counter, extra,
                 telegram.channel());
}

uint32_t request_ident(const NcMod& drive, const AcycTelegram& request) {
    return request.access() == Access::Write ? drive.idents.ident_acyc_wr_requ : drive.idents.ident_acyc_rd_requ;
}

uint32_t response_ident(const NcMod& drive, const AcycTelegram& response) {
    return response.access() == Access::Write ? drive.idents.ident_acyc_wr_resp : drive.idents.ident_acyc_rd_resp;
}

void trace_request(NcMod& drive, uint32_t ident, const AcycTransfer& transfer) {
    const DrvParId par_id = transfer.request.par_id;
    if (transfer.untraced || par_id == DrvParId::TraceStatus || is_bulk_segment(drive, par_id)) return;
    trace_telegram(drive, ident, transfer.request, transfer.extra);
}

void trace_response(NcMod& drive, const AcycTransfer& transfer, const AcycTelegram& response) {
    if (response.par_id == DrvParId::ErrorAnswer) return trace_error_answer(drive, transfer, response);
    if (transfer.untraced || is_bulk_segment(drive, response.par_id)) return;
    if (response.par_id == DrvParId::TraceStatus) return trace_status_change(drive, transfer, response);
    trace_telegram(drive, response_ident(drive, response), response, transfer.extra);
}

}  // namespace krx
