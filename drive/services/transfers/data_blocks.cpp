/*
 * Checks what a record or request asks for, then moves the block between the drive and a data
 * object, plain memory or a caller's buffer. A download starts from a record that names its
 * source, or from a request that may also start a sequence by a command. An upload knows only the
 * record form; it opens the block first, so its length is known before a destination is created.
 * The steps are chained so that the first failure ends the transfer, and completion is reported
 * only after the last step has succeeded.
 */
#include "drive/services/transfers/data_blocks.h"

#include <algorithm>
#include <mutex>

#include "drive/core/network/block_transfer.h"
#include "drive/core/support/heap.h"
#include "drive/services/transfers/parameter_sequence.h"
#include "drive/services/transfers/transfer_status.h"
#include "drive/tables/descriptors.h"

namespace krx {
namespace {

using enum NcErrorNumber;

// Serves both directions: uploads label a new module with this type and downloads search by it, so
// an uploaded cam is found again only while both use the same mapping.
NcDatModType module_type_of(DrvParId block) {
    return block == DrvParId::CamData ? NcDatModType::UploadedBlock500 : NcDatModType::UploadedBlock;
}

bool is_used(const NcDataBlockIndex& index) {
    return index.par_id != DrvParId::None;
}

// Looks at ids only, before anything is written to the drive. Cam data need CamIndex as first
// index and no second one; for other blocks each index may be unused or any UInt16 parameter.
// CamData with CamIndex and a used second index thus ends in BlockIndex2IdInvalid.
bool datblock_axstruct_parameter_ok(const NcDataBlockRecord& record, err_rec& status) {
    const auto fits = [](const NcDataBlockIndex& index) {
        return !is_used(index) || par_type(index.par_id) == ParType::UInt16;
    };
    const auto& [first, second] = record.index;
    if (!is_data_block(par_type(record.par_id))) return set_error(status, BlockParameterIdInvalid);
    if (!fits(first)) return set_error(status, BlockIndex1IdInvalid);
    if (!fits(second)) return set_error(status, BlockIndex2IdInvalid);

    if (record.par_id != DrvParId::CamData) return true;
    if (first.par_id != DrvParId::CamIndex) return set_error(status, BlockIndex1IdInvalid);
    return !is_used(second) || set_error(status, BlockIndex2IdInvalid);
}

// The block access that follows carries only the block's id, so the indices must be on the drive
// before it. The first failed write stops the loop, and the second index is then not sent.
bool transfer_dat_block_idx_ok(const AcycAccess& access, const NcDataBlockRecord& record) {
    return std::ranges::all_of(record.index, [&](const NcDataBlockIndex& index) {
        return !is_used(index) || access.write(index.par_id, index.value);
    });
}

// ---- Downloads ----

void rzt_cmd_dat_block_download_datblock_axstruct(const TransferJob& job, NcDataBlockRecord& record) {
    if (!datblock_axstruct_parameter_ok(record, job.status) ||
        !names_data_object(record, BlockObjectNameMissing, job.status)) {
        return;
    }
    const auto source =
        nc_get_datobj_data(job.manager, record.type, name_of(record), module_type_of(record.par_id), job.status);
    // The source is fetched first, so a missing data object leaves the drive's index parameters as
    // they were.
    if (source && transfer_dat_block_idx_ok(job.access(), record) &&
        write_block(job.access(), record.par_id, source->data)) {
        report_done(record, source->data.size(), source->module, source->data.data());
    }
}

/// Gives the number of bytes sent.
std::optional<uint32_t> send_requested_block(const TransferJob& job, const NcDataBlockRequest& request) {
    const DrvParId block = job.descriptor.block_par_id;
    const bool is_cam = block == DrvParId::CamData;
    const bool is_sequence = block == DrvParId::SequenceData;
    const bool indexed = (request.flags & NcDataBlockRequest::kNoIndex) == 0;
    // Cams and sequences count from 1, and 0 is accepted only by way of kNoIndex: index 0 without
    // the flag is refused, while index 7 with the flag goes out as 0. Other blocks are written
    // without an index, so 0 does not matter there.
    if ((is_cam || is_sequence) && indexed && request.index == 0) return fail(job.status, BlockIndexZero);
    const uint16_t index = indexed ? request.index : 0;

    const auto source =
        is_cam ? data_of(job.manager, request, module_type_of(block), job.status) : data_in_memory(request, job.status);
    if (!source) return std::nullopt;
    const Bytes data = source->data;
    if (is_sequence) return download_sequence(job, index, request.format, data);

    // Unlike the record path, which writes CamIndex beforehand, a cam from a request travels
    // together with its index in one parameter. The writer is told the full size up front, and the
    // single append supplies all of it.
    const bool sent =
        is_cam ? indexed_block_writer(job.access(), DrvParId::CamIndexAndData, index, data.size()).append(data)
               : write_block(job.access(), block, data);
    return sent ? std::optional<uint32_t>(data.size()) : std::nullopt;
}

/// Has the channel step watch for the end of the sequence that the command starts.
bool send_command(const TransferJob& job, uint16_t index) {
    NcTransferDescriptor& descriptor = job.descriptor;
    // A transfer without a command is complete once the data are sent, so this counts as success.
    if (descriptor.command_par_id == DrvParId::None) return true;
    if (!job.access().write(descriptor.command_par_id, index)) return false;

    // The drive may have worked through the sequence and failed before its answer came back, and the error read in
    // between has ended the request: a watch armed now would stay on it, and on the next use of the record.
    const std::lock_guard lock(job.manager.locks.global_data);
    // Test and arming share one lock, so code that takes it to end the request cannot come in
    // between.
    if (descriptor.sequence_busy != 0 && descriptor.sequence == descriptor.request) {
        descriptor.sequence_armed = 1;
        descriptor.sequence_countdown = 1;
    }
    return true;
}

// The command goes out only after the block has arrived, and if it fails the request is not
// reported as done although the data were sent. It carries the request's own index: with kNoIndex
// and index 7 the block gets 0 but the command gets 7.
void rzt_cmd_dat_block_download_p_datbl_user(const TransferJob& job, NcDataBlockRequest& request) {
    const std::optional<uint32_t> length = send_requested_block(job, request);
    if (length && send_command(job, request.index)) report_done(request, *length);
}

// ---- Uploads. Each of the three destinations reads a block that is open. ----

void upload_into_buffer(const TransferJob& job, NcDataBlockRecord& record, uint32_t length) {
    // Tested against the whole block before the first read, so a block of 120 bytes for a buffer
    // of 100 leaves the buffer untouched.
    if (length > record.buffer_size) {
        set_error(job.status, BlockBufferTooSmall);
    } else if (BlockReader(job.access(), length).read_all({static_cast<uint8_t*>(record.buffer), length})) {
        report_done(record, length, 0, nullptr);
    }
}

/// `store` gets each segment with its offset in the block.
template <typename Store>
bool dat_block_upload_write_into_datobj(const TransferJob& job, uint32_t length, const Store& store) {
    for (BlockReader reader(job.access(), length); !reader.done();) {
        // Must be taken before next() uses up a segment. A block of 500 bytes in segments of 240
        // gives the offsets 0, 240 and 480.
        const uint32_t offset = length - reader.remaining();
        const std::optional<Bytes> segment = reader.next();
        if (!segment || !store(offset, *segment)) return false;
    }
    return true;
}

// An unused index leaves its field as make_ncdatmod_info set it.
ncdatmod_info info_of_uploaded(const NcDataBlockRecord& record) {
    ncdatmod_info info = make_ncdatmod_info(module_type_of(record.par_id), kAnySoftwareId);
    store_be(info.par_id.data(), record.par_id);
    if (is_used(record.index[0])) store_be(info.index1.data(), record.index[0].value);
    if (is_used(record.index[1])) store_be(info.index2.data(), record.index[1].value);
    return info;
}

// The module is installed at full length, filled with zeros, before the first segment is read; the
// segments then replace the zeros through its ident.
void upload_into_module(const TransferJob& job, NcDataBlockRecord& record, uint32_t length) {
    const NewDataModule blank{.name = text_in(record.name), .info = info_of_uploaded(record), .blank_length = length};
    const auto module = ncdatmod_create(job.manager, blank, job.status);
    const auto store = [&](uint32_t offset, Bytes segment) {
        // Dereferencing `module` here relies on the test below, which runs `store` only when the
        // module exists.
        return ncdatmod_write(job.manager, module->ident, offset, segment, job.status);
    };
    if (module && dat_block_upload_write_into_datobj(job, length, store)) {
        report_done(record, length, module->ident, module->data);
    }
}

void upload_into_file(const TransferJob& job, NcDataBlockRecord& record, uint32_t length) {
    auto file = nc_file_create_new_file(job.manager, name_of(record), job.status);
    if (!file) return;

    // Declared before the writer, which keeps a view of it, so that it is destroyed after the
    // writer.
    HeapBuffer staging;
    static_cast<void>(staging.allocate(FileWriter::kStagingSize));  // Without it the file is only written more slowly.
    FileWriter writer(std::move(*file), staging.bytes());
    // The offset can be ignored because the segments arrive in order and without gaps, and the
    // writer counts its own position.
    const auto store = [&](uint32_t /*offset*/, Bytes segment) {
        return writer.nc_file_write_buffered(segment, job.status);
    };
    if (dat_block_upload_write_into_datobj(job, length, store) && writer.finish(job.status)) {
        report_done(record, length, 0, nullptr);
    }
}

// Runs before the drive is accessed, so an unusable destination costs no transfer. A file needs no
// lookup, since creating it replaces an old one.
bool destination_ok(const TransferJob& job, const NcDataBlockRecord& record) {
    if (job.descriptor.type == NcTransferType::BlockUploadToBuffer) {
        if (record.buffer == nullptr) return set_error(job.status, BlockBufferAddressZero);
        return record.buffer_size != 0 || set_error(job.status, BlockBufferLengthZero);
    }
    if (!names_data_object(record, BlockObjectNameMissing, job.status)) return false;
    if (record.type == NcDataObjectType::File) return true;

    const ModuleLookup existing = search_nc_mod(job.manager.yt, text_in(record.name), module_type_of(record.par_id));
    // Passes when the name is free or belongs to a module of the same type; every other lookup
    // result refuses the upload.
    if (!existing.error || existing.error == LookupError::Missing) return true;
    existing.report(DataModuleMissing, job.status);
    return false;
}

void rzt_cmd_dat_block_upload_execute(const TransferJob& job, NcDataBlockRecord& record) {
    const std::optional<uint32_t> length = open_block_read(job.access(), record.par_id);
    if (!length) return;
    // The job's type decides first: for an upload to a buffer the record's own type is not looked
    // at.
    if (job.descriptor.type == NcTransferType::BlockUploadToBuffer) return upload_into_buffer(job, record, *length);
    if (record.type == NcDataObjectType::DataModule) return upload_into_module(job, record, *length);
    upload_into_file(job, record, *length);
}

}  // namespace

// A record takes precedence when both a record and a request are present.
void rzt_cmd_dat_block_download(const TransferJob& job) {
    if (NcDataBlockRecord* record = job.record()) return rzt_cmd_dat_block_download_datblock_axstruct(job, *record);
    if (NcDataBlockRequest* request = job.descriptor.request) {
        return rzt_cmd_dat_block_download_p_datbl_user(job, *request);
    }
    set_error(job.status, BlockStructureAddressZero);
}

void rzt_cmd_dat_block_upload(const TransferJob& job) {
    NcDataBlockRecord* record = job.record();
    if (record == nullptr) {
        set_error(job.status, BlockStructureAddressZero);
    } else if (datblock_axstruct_parameter_ok(*record, job.status) && destination_ok(job, *record) &&
               transfer_dat_block_idx_ok(job.access(), *record)) {
        rzt_cmd_dat_block_upload_execute(job, *record);
    }
}

}  // namespace krx
