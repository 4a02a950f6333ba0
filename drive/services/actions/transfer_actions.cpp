// Actions that move a data block or a parameter table. An axis describes the transfer in its own descriptor and hands
// that to the drive module of its channel, which has the idle task carry it out.
#include <algorithm>

#include "drive/core/runtime/module_cycle.h"
#include "drive/services/actions/action_tables.h"

namespace krx {
namespace {

using Subject = NcSubject;
using Action = NcAction;
using Type = NcTransferType;

/// Where the application describes a transfer.
enum class Form : uint8_t { AxisStructure, Request };

struct TransferRow {
    NcSubject subject;
    NcAction action;
    NcTransferType type;
    Form form;
    DrvParId block = DrvParId::None;
};

constexpr TransferRow kTransfers[] = {
    {Subject::ParTable, Action::Download, Type::TableDownload, Form::AxisStructure},
    {Subject::ParTable, Action::Upload, Type::TableUpload, Form::AxisStructure},
    {Subject::ParTableRequest, Action::Download, Type::TableDownload, Form::Request},
    {Subject::ParTableRequest, Action::Upload, Type::TableUpload, Form::Request},
    {Subject::ParSequence, Action::Download, Type::BlockDownload, Form::Request, DrvParId::SequenceData},
    {Subject::ParSequence, Action::DownloadAndInit, Type::BlockDownload, Form::Request, DrvParId::SequenceData},
    {Subject::DataBlock, Action::Download, Type::BlockDownload, Form::AxisStructure},
    {Subject::DataBlock, Action::Upload, Type::BlockUploadToObject, Form::AxisStructure},
    {Subject::DataBlock, Action::Read, Type::BlockUploadToBuffer, Form::AxisStructure},
    {Subject::Cam, Action::Download, Type::BlockDownload, Form::Request, DrvParId::CamData},
};

const TransferRow* find_transfer(const ActionCall& call) {
    const auto action = static_cast<NcAction>(static_cast<uint16_t>(call.action) & ~kActionReservedIds);
    const auto* row = std::ranges::find_if(
        kTransfers, [&](const TransferRow& each) { return each.subject == call.subject && each.action == action; });
    return row != std::end(kTransfers) ? row : nullptr;
}

void clear_result(NcDataBlockRecord& record) {
    record.done = record.error = 0;
    record.length = record.module_ident = 0;
    record.module_data = nullptr;
}

void clear_result(NcDataBlockRequest& request) {
    request.transferred = request.spare = 0;
    request.sequence_ended = request.done = request.error = 0;
}

/// A cam in a data module is for the idle task to look up.
bool goes_in_parallel(const ActionCall& call, const NcDataBlockRequest* request) {
    return call.subject == Subject::Cam && request != nullptr && request->module_name[0] == '\0' &&
           (call.drive.is_virtual() || call.manager.config.parallel_cam_transfer != 0);
}

void describe(const ActionCall& call, const TransferRow& row, NcObj* record_object) {
    NcTransferDescriptor& transfer = call.object.work.transfer;
    auto* request =
        row.form == Form::Request ? static_cast<NcDataBlockRequest*>(call.object.axis().service.data) : nullptr;
    if (request != nullptr) clear_result(*request);
    if (record_object != nullptr) clear_result(record_object->axis().data_block);

    const bool reserved_ids = (static_cast<uint16_t>(call.action) & kActionReservedIds) != 0 ||
                              call.drive.reserved_ids_allowed || row.type == Type::TableUpload;
    transfer.type = row.type;
    transfer.block_par_id = row.block;
    transfer.command_par_id = DrvParId::None;
    transfer.request = request;
    transfer.record_object = record_object;
    transfer.reserved_ids_allowed = reserved_ids ? 1 : 0;
    transfer.cam_parallel = goes_in_parallel(call, request) ? 1 : 0;
    if (row.action == Action::DownloadAndInit) {
        transfer.command_par_id =
            call.object.is_virtual_axis() ? DrvParId::VirtualSequenceInit : DrvParId::SequenceInit;
        watch_sequence(transfer, request);
    }
}

void hand_to_module(const ActionCall& call) {
    NcObj& module = call.drive.module(call.object.channel);
    NcModuleWork& work = module.module().work;
    if (!call.manager.claim(module.hprio.busy)) {
        // The module's step takes it up when its slot is free again.
        work.requests |=
            call.object.is_virtual_axis() ? NcModuleWork::kVirtualAxisTransfer : NcModuleWork::kAxisTransfer;
        return;
    }
    work.transfer_object = &call.object;
    work.transfer = &call.object.work.transfer;
    module.hprio.code = NcHprioCode::Transfer;
    module.hprio.pending |= kCommandQueued;
    if (call.from_manager_class()) mod_command_execute(call.drive, module);
}

}  // namespace

bool is_transfer(NcSubject subject, NcAction action) {
    if (subject == Subject::ParSequence && action == Action::Init) return false;
    return std::ranges::find(kTransfers, subject, &TransferRow::subject) != std::end(kTransfers);
}

void watch_sequence(NcTransferDescriptor& transfer, NcDataBlockRequest* request) {
    transfer.sequence_armed = 0;
    transfer.sequence = request;
    if (request == nullptr) return;
    // A record that is used again must not tell of the end of the sequence before.
    request->sequence_ended = request->error = 0;
    transfer.sequence_busy = 1;
}

NcIfResult start_transfer(const ActionCall& call) {
    const NcTransferDescriptor& transfer = call.object.work.transfer;
    if (transfer.type != Type::None) return NcIfResult::Busy;
    const TransferRow* row = find_transfer(call);
    if (row == nullptr) return NcIfResult::InvalidAction;
    if (row->action == Action::DownloadAndInit && transfer.sequence_busy != 0) return NcIfResult::Busy;
    const HandleLookup record = row->form == Form::AxisStructure ? call.parameter_object() : HandleLookup{};
    if (record.result != NcIfResult::Ok) return record.result;

    describe(call, *row, record.object);
    hand_to_module(call);
    return NcIfResult::Ok;
}

}  // namespace krx
