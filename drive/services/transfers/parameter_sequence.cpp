#include "drive/services/transfers/parameter_sequence.h"

#include "drive/core/model/net_trace.h"
#include "drive/core/model/record_list.h"
#include "drive/core/network/block_transfer.h"
#include "drive/services/transfers/transfer_status.h"
#include "drive/tables/descriptors.h"

namespace krx {
namespace {

using enum NcErrorNumber;

/// A record with ID 0 carries the fifth and sixth byte of the value before it.
struct DriveRecord {
    DrvParId par_id;
    std::array<uint8_t, 4> value;
};
static_assert(sizeof(DriveRecord) == 6);

bool has_continuation(DrvParId par_id) {
    return !is_in_block_of_eight(par_id) && len_par_dat(par_id) > sizeof(DriveRecord::value);
}

/// The records are those of a parameter list, but a sequence has error numbers of its own for their faults.
err_rec in_terms_of_sequence(err_rec error) {
    switch (error.number) {
        case ParameterIdReserved: error.info = kRefusedInSequence; break;
        case ParListValueAddressZero: error.number = SequenceValueAddressZero; break;
        case ParListTextTooLong: error.number = SequenceTextTooLong; break;
        case ParListTextConversionFailed: error.number = SequenceTextConversionFailed; break;
        case ParListValueTooLong: error.number = SequenceValueTooLong; break;
        default: break;
    }
    return error;
}

/// Calls `use` with the ID and the value of each record, for as long as it answers true.
template <typename Use>
bool for_each_record(RecordList list, err_rec& status, const Use& use) {
    for (; list.index < list.count; ++list.index) {
        ParData value{};
        if (const err_rec error = record_write_data(list, value); error.failed()) {
            status = in_terms_of_sequence(error);
            return false;
        }
        if (!use(list.par_id(), value)) return false;
    }
    return true;
}

bool send_record(BlockWriter& writer, DrvParId par_id, const ParData& value) {
    const DriveRecord first{par_id, {value[0], value[1], value[2], value[3]}};
    const DriveRecord continuation{DrvParId::None, {value[4], value[5]}};
    return writer.append(bytes_of(first)) && (!has_continuation(par_id) || writer.append(bytes_of(continuation)));
}

void trace_record(const NcObj& requester, DrvParId par_id, const ParData& value) {
    NcMod& drive = *requester.drive;
    if (!drive.trace_blocks) return;
    wr_net_trace(drive, drive.idents.ident_transfer, net_trace_data(par_id, value), 0, 0, requester.trace_extra(),
                 requester.channel);
}

}  // namespace

std::optional<uint32_t> download_sequence(const TransferJob& job, uint16_t index, uint16_t format, Bytes records) {
    if (format > static_cast<uint16_t>(NcRecordFormat::LongText)) return fail(job.status, SequenceFormatInvalid);
    const auto record_format = static_cast<NcRecordFormat>(format);
    const RecordList list{.records = const_cast<uint8_t*>(records.data()),  // Only lists that are read write into it.
                          .format = record_format,
                          .count = records.size() / record_size(record_format),
                          .reserved_ids_allowed = job.descriptor.reserved_ids_allowed != 0};

    uint32_t length = 0;
    const auto measure = [&](DrvParId par_id, const ParData& /*value*/) {
        length += sizeof(DriveRecord) * (has_continuation(par_id) ? 2 : 1);
        return true;
    };
    if (!for_each_record(list, job.status, measure)) return std::nullopt;
    if (length == 0) return fail(job.status, BlockDataLengthZero);

    BlockWriter writer = indexed_block_writer(job.access(), DrvParId::SequenceIndexAndData, index, length);
    const auto send = [&](DrvParId par_id, const ParData& value) {
        trace_record(job.requester, par_id, value);
        return send_record(writer, par_id, value);
    };
    return for_each_record(list, job.status, send) ? std::optional(length) : std::nullopt;
}

}  // namespace krx
