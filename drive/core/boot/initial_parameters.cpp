// The requests of the initial parameters, and the reports of those that fail.
#include "drive/core/boot/initial_parameters.h"

#include <algorithm>

#include "drive/core/boot/drive_group.h"
#include "drive/core/boot/parameter_sources.h"
#include "drive/core/model/error_records.h"
#include "drive/core/model/list_turns.h"
#include "drive/core/network/block_transfer.h"
#include "drive/core/network/cyclic_channel.h"
#include "drive/core/support/error_log.h"
#include "drive/core/support/text.h"

namespace krx {
namespace {

using State = ParInitTransfer::State;

void request_segment(ParInitTransfer& transfer) {
    const Segment segment = next_segment(Access::Write, transfer.long_remaining, sizeof(ParData));
    const Bytes data = transfer.long_value.first(std::min(segment.size, transfer.long_value.size()));
    transfer.request = {.par_id = segment.par_id, .access = Access::Write};
    std::ranges::copy(data, transfer.request.data.begin());
    transfer.long_value = transfer.long_value.subspan(data.size());
    transfer.long_remaining -= segment.size;
}

/// Reports a parameter that has failed, and drops what is left of it.
State skip_parameter(ParInitTransfer& transfer, const err_rec& error) {
    NcObj& object = *transfer.object;
    if (!transfer.module_name.empty()) {
        const FixedText<sizeof(NcStructHeader::name)> object_name(text_in(object.header().name));
        const FixedText<ParInitTransfer::kLongestModuleName> module_name(transfer.module_name);
        log_error(0, "NC object '%s': Korvex Parameter table '%s' caused an error", object_name.c_str(),
                  module_name.c_str());
        write_err_rec(object, {.number = NcErrorNumber::DeployedParTableFailed, .info = transfer.modules_begun - 1U});
    }
    write_err_rec(object, error);
    transfer.long_remaining = 0;
    return State::Fetch;
}

State give_up(const ParInitTransfer& transfer, const err_rec& error) {
    write_err_rec(*transfer.object, error);
    return State::Done;
}

State await(NcMod& drive, uint8_t channel) {
    ParInitTransfer& transfer = drive.channels[channel].par_init;
    const CycParChannel& cyclic = drive.channels[channel].cyclic;
    err_rec status;
    if (cyc_par_resp(drive, status, channel) == Progress::Running) return State::Await;
    if (status.failed()) {
        return cyclic.response_id == DrvParId::None ? give_up(transfer, status) : skip_parameter(transfer, status);
    }
    if (transfer.request.access == Access::Read) transfer.request.data = cyclic.input.telegram.data;
    return State::Fetch;
}

State fetch(NcMod& drive, uint8_t channel) {
    ParInitTransfer& transfer = drive.channels[channel].par_init;
    err_rec status;
    if (transfer.long_remaining != 0) {
        request_segment(transfer);
    } else if (!KrxParInit_get_next_par(drive, status, channel)) {
        return State::Done;
    }
    return status.failed() ? skip_parameter(transfer, status) : State::Send;
}

/// The turns that the lists take with the stops of a drive that runs on are kept for one channel, so while they share
/// the channels only one of them has a request out.
bool takes_turn(NcMod& drive, uint8_t channel) {
    if (drive.reinit.lists_hold_channels) {
        for (uint8_t other = 0; other < kChannelsPerDrive; ++other) {
            if (other != channel && drive.channels[other].par_init.state == State::Await) return false;
        }
    }
    return list_takes_turn(drive, channel);
}

State send(NcMod& drive, uint8_t channel) {
    if (!takes_turn(drive, channel)) return State::Send;
    ParInitTransfer& transfer = drive.channels[channel].par_init;
    err_rec status;
    const ParInitTransfer::Request& request = transfer.request;
    CycParChannel& cyclic = drive.channels[channel].cyclic;
    cyclic.request_id = request.par_id;
    cyclic.request_data = request.data;
    // The only read is a poll that may go on for minutes.
    cyclic.untraced = request.access == Access::Read;
    const bool sent = cyc_par_requ(drive, status, request.access, drive.module(channel).trace_extra(), channel);
    if (sent) return State::Await;
    list_leaves_channel(drive);
    return give_up(transfer, status);
}

void transfer_parameters(const DriveGroup& group) {
    group.each([](NcMod& drive) {
        for (NcChannel& channel : drive.channels) channel.par_init = {};
    });
    group.in_turns(0, [](NcMod& drive) {
        Progress progress = Progress::Finished;
        for (uint8_t channel = 0; channel < kChannelsPerDrive; ++channel) {
            if (KrxParInit_transfer_par_channel(drive, channel) == Progress::Running) progress = Progress::Running;
        }
        return progress;
    });
}

}  // namespace

void KrxParInit_transfer_par_AllNcMod(nc_list& manager) {
    transfer_parameters(DriveGroup(manager));
}

void KrxParInit_transfer_par_NcMod(NcMod& drive) {
    transfer_parameters(DriveGroup(drive));
}

Progress KrxParInit_transfer_par_channel(NcMod& drive, uint8_t channel) {
    if (!drive.channels[channel].enabled) return Progress::Finished;
    State& state = drive.channels[channel].par_init.state;
    if (state == State::Await) {
        state = await(drive, channel);
        if (state != State::Await) list_leaves_channel(drive);
    }
    if (state == State::Fetch) state = fetch(drive, channel);
    if (state == State::Send) state = send(drive, channel);
    return state == State::Done ? Progress::Finished : Progress::Running;
}

}  // namespace krx
