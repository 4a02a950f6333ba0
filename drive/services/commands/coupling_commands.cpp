/*
 * Sets up the exchange of values between drives and hands out places in a network's broadcast
 * area. A coupling command first turns the application's request into a parameter list in the
 * channel, then has `par_init_execute` transfer that list over as many calls as it takes. For a
 * receiver, the source is looked up first: on the same drive, on the same network, or carried over
 * by the manager from another network. Helpers leave their error in the channel's status and
 * return false; the command then enters it and marks the request. A broadcast request needs no
 * transfer and ends in one call.
 */
#include "drive/services/commands/coupling_commands.h"

#include <climits>

#include "drive/core/model/error_records.h"
#include "drive/core/network/broadcast_area.h"
#include "drive/core/support/cycle_times.h"
#include "drive/core/support/status.h"
#include "drive/include/actions.h"
#include "drive/services/commands/list_engine.h"

namespace krx {
namespace {

using enum NcErrorNumber;
using Id = DrvParId;

// The order has to follow the slots in `PdoMapping::drive_to_drive`, since one channel number
// picks from both.
constexpr Id kSendParameters[] = {Id::CouplingSend1, Id::CouplingSend2, Id::CouplingSend3};

// The parameters of one receive channel. `value` is not written here; its ID is given back to the
// application once the coupling stands.
struct ReceiveParameters {
    Id source;
    Id option;
    Id value;
};
constexpr ReceiveParameters kReceiveParameters[] = {
    {Id::CouplingReceiveSource1, Id::CouplingReceiveOption1, Id::CouplingReceiveValue1},
    {Id::CouplingReceiveSource2, Id::CouplingReceiveOption2, Id::CouplingReceiveValue2},
    {Id::CouplingReceiveSource3, Id::CouplingReceiveOption3, Id::CouplingReceiveValue3},
    {Id::CouplingReceiveSource4, Id::CouplingReceiveOption4, Id::CouplingReceiveValue4},
    {Id::CouplingReceiveSource5, Id::CouplingReceiveOption5, Id::CouplingReceiveValue5},
};

/// The row for a number that counts from 1; null when there is none.
template <typename Row, size_t N>
const Row* row_of(const Row (&rows)[N], uint8_t number) {
    // The lower bound keeps 0 from becoming index -1. With the three send parameters, 1 to 3 give
    // rows 0 to 2, while 0 and 4 give null.
    return number >= 1 && number <= N ? &rows[number - 1] : nullptr;
}

/// Where a receiving drive finds a value.
struct Source {
    uint8_t node = 0;
    uint8_t channel = 0;
    Id send_parameter{};  ///< With one, the value lies where the basic mapping has that parameter's.

    // Otherwise:
    uint16_t bit_offset = 0;
    // Zero means not slower, and the parameter is then left out of the list.
    uint32_t slower_cycle = 0;  ///< The sender's, if it is longer than that of the receiver's network.
    RecordCode code = RecordCode::Plain;
};

/// Where one of a channel's send slots lies on the sender's own network.
bool kpnwc_init_tx_nr_data(const NcObj& sender, err_rec& status, uint8_t number, Source& source) {
    const Id* const parameter = row_of(kSendParameters, number);
    if (parameter == nullptr) return set_error(status, CouplingSendChannelInvalid, number);
    const NcMod& drive = *sender.drive;
    source = {.node = drive.node, .channel = sender.channel, .send_parameter = *parameter};
    // A virtual drive is addressed by parameter, without a look at the mapping.
    if (drive.is_virtual()) return true;

    const PdoMapping& mapping = drive.channels[sender.channel].mapping;
    const PdoBlock& slot = mapping.drive_to_drive[number - 1];
    if (slot.length == 0) return set_error(status, CouplingSendSlotNotMapped);
    const size_t basic_offset =
        sender.channel * sizeof(CycInput) + offsetof(CycInput, drive_to_drive) + (number - 1) * sizeof(CoupledValue);
    // A slot away from its basic place can be found only by its position, so the whole source is
    // replaced and its channel and parameter fall back to zero. An offset of 40 bytes becomes bit
    // offset 320.
    if (mapping.non_basic_input || slot.offset != basic_offset) {
        source = {.node = drive.node, .bit_offset = static_cast<uint16_t>(slot.offset * CHAR_BIT)};
    }
    return true;
}

// True only for a drive run in the controller whose task class differs from that of its manager.
bool in_own_task_class(const NcMod& drive) {
    return drive.transport == Transport::InController && drive.task_class != drive.manager->cycle.task_class;
}

/// Has the manager carry a send slot over into the broadcast area of the receiver's network.
bool kpnwc_init_receive_data(const NcMod& receiver, err_rec& status, const NcObj& sender, uint8_t number,
                             Source& source) {
    const NcMod& from = *sender.drive;
    // Two drives in the controller can be coupled across networks only within one task class.
    if (receiver.transport == Transport::InController && from.transport == Transport::InController &&
        receiver.task_class != from.task_class) {
        return set_error(status, CouplingHvlTaskClassesDiffer);
    }
    const BroadcastArea& area = broadcast_area_of(receiver);
    const CouplingSlot& slot =
        area.slots[!receiver.is_virtual() && in_own_task_class(from) ? kInControllerSlot : kManagerSlot];
    // A slot that failed its own set-up passes that error on to each request that needs it.
    if (slot.coupling.error.failed()) return set_error(status, slot.coupling.error.number, slot.coupling.error.info);

    // A multiplexed drive sends only once in several network cycles: a cycle of 2000 with a factor
    // of 3 gives 6000.
    const uint32_t sender_cycle = from.timing.network_cycle * from.timing.multiplex_factor;
    if (!integral_ratio(sender_cycle, area.cycle_time)) return set_error(status, CouplingCycleTimesIncompatible);

    // The record takes addresses, not values, because the copying goes on after this command has
    // ended.
    const CopyRecord copy{.slot = &slot,
                          .source = &from.channels[sender.channel].cyclic.input.drive_to_drive[number - 1],
                          .change = from.is_virtual() ? nullptr : &from.live_sign.word};
    BroadcastPlace place;
    if (!kpnwc_init_copy_rec_data(receiver, status, copy, place)) return false;
    source = {.node = area.node, .bit_offset = place.bit_offset};
    // With the sender at 6000 and the area at 2000, the receiver is told 6000 and the slot's
    // record code. A sender that is as fast or faster keeps zero and `Plain`.
    if (sender_cycle > area.cycle_time) {
        source.slower_cycle = sender_cycle;
        source.code = slot.coupling.code;
    }
    return true;
}

const NcObj* sender_of(const nc_list& manager, const NcCouplingRequest& request) {
    const NcObj* const sender = object_of_handle(request.sender).object;
    // The handle comes from the application, so the object has to lie within this manager's own
    // list; `back()` is the last valid one, hence the inclusive bound.
    const bool ours = sender != nullptr && sender >= manager.objects.data() && sender <= &manager.objects.back();
    return ours && sender->has_axis_struct() ? sender : nullptr;
}

bool find_source(const NcMod& receiver, err_rec& status, const NcCouplingRequest& request, Source& source) {
    const NcObj* const sender = sender_of(*receiver.manager, request);
    if (sender == nullptr) return set_error(status, CouplingSenderInvalid);
    // Comes first for all three cases, because it checks the send channel that is used as an index
    // below.
    if (!kpnwc_init_tx_nr_data(*sender, status, request.send_channel, source)) return false;

    if (sender->drive == &receiver) {
        // Within one drive the value is taken straight from the send parameter, even if the
        // mapping gave a bit offset.
        source = {receiver.node, sender->channel, kSendParameters[request.send_channel - 1]};
        return true;
    }
    // On a shared network the source found above already holds. Only a different network needs the
    // manager's copy, which then overwrites it.
    return &broadcast_area_of(*sender->drive) == &broadcast_area_of(receiver) ||
           kpnwc_init_receive_data(receiver, status, *sender, request.send_channel, source);
}

bool build_send_list(const NcObj& object, err_rec& status, const NcCouplingRequest& request, ParameterList& list) {
    Source source;
    // The source itself is not used; the call proves that the channel number is valid and the slot
    // is mapped.
    if (!kpnwc_init_tx_nr_data(object, status, request.send_channel, source)) return false;
    if (request.send_par_id == Id::None) return set_error(status, CouplingSendParameterIdZero);
    append(list, {{kSendParameters[request.send_channel - 1], request.send_par_id}});
    return true;
}

bool build_receive_list(const NcMod& drive, err_rec& status, const NcCouplingRequest& request, ParameterList& list) {
    const ReceiveParameters* const parameters = row_of(kReceiveParameters, request.receive_channel);
    if (parameters == nullptr) return set_error(status, CouplingReceiveChannelInvalid, request.receive_channel);
    Source source;
    if (!find_source(drive, status, request, source)) return false;

    // Without an option, the drive keeps the one it has.
    if (request.option != NcCouplingRequest::kNoOption) append(list, {{parameters->option, request.option}});
    Id place = source.send_parameter;
    // No send parameter means that the value is found by its bit offset, so the offset's own
    // parameter takes the place of the missing one.
    if (place == Id::None) {
        place = Id::CouplingBitOffset;
        append_unless_zero(list, {{Id::CouplingSenderCycle, source.slower_cycle}});
        append(list, {{Id::CouplingRecordKind, static_cast<uint16_t>(source.code)}, {place, source.bit_offset}});
    }
    // Node in bits 0 to 7, channel in bits 8 to 15, parameter ID above. Node 5, channel 1 and ID
    // 300 give 0x012C0105.
    const uint32_t value = source.node | uint32_t{source.channel} << 8 | static_cast<uint32_t>(place) << 16;
    append(list, {{parameters->source, value}});
    return true;
}

bool kpnwc_init_brc_dp64(const NcMod& drive, err_rec& status, NcBroadcastRequest& request) {
    const BroadcastArea& area = broadcast_area_of(drive);
    const CouplingSlot& slot = area.slots[kManagerSlot];
    if (slot.broadcast.error.failed()) return set_error(status, slot.broadcast.error.number, slot.broadcast.error.info);
    // The error carries the task class that the slot expects.
    if (request.task_class != slot.task_class) {
        return set_error(status, in_own_task_class(drive) ? BroadcastHvlTaskClassInvalid : BroadcastTaskClassInvalid,
                         slot.task_class);
    }
    request.area_offset = static_cast<uint16_t>(area.offset);
    request.area_length = static_cast<uint16_t>(area.buffer.size());
    request.cycle_time = area.cycle_time;
    request.record_code = static_cast<uint8_t>(RecordCode::Plain);
    // A request that already has its data point keeps it, so asking again refreshes the area's
    // figures without using up another place.
    if (request.data_point != nullptr) return true;

    BroadcastPlace place;
    if (!take_broadcast_data_point(drive, status, place)) return false;
    request.node = area.node;
    request.data_point = place.address;
    request.bit_offset = place.bit_offset;
    return true;
}

enum class CouplingStep : uint8_t { BuildList, Transfer };

}  // namespace

Progress cmd_krx_par_nw_coupl(NcMod& drive, NcObj& object) {
    NcChannel& channel = drive.channel_of(object);
    auto* const request = static_cast<NcCouplingRequest*>(object.work.request.data);
    if (request == nullptr) {
        write_err_rec_cmd(drive, object, ServiceDataAddressZero, Id::None);
        return Progress::Finished;
    }

    const bool sends = NcAction{object.command.parameter} == NcAction::Send;
    // The list is built once and then stays in the channel; building it again during the transfer
    // would reset it under `par_init_execute`.
    if (object.command.step<CouplingStep>() == CouplingStep::BuildList) {
        channel.list.reset();
        if (!(sends ? build_send_list(object, channel.status, *request, channel.list)
                    : build_receive_list(drive, channel.status, *request, channel.list))) {
            write_and_clear_ncobj_cmd_err_rec(drive, object);
            request->error = 1;
            return Progress::Finished;
        }
        object.command.set_step(CouplingStep::Transfer);
    }

    if (par_init_execute(drive, object, channel.list, OnError::Stop) == Progress::Running) return Progress::Running;
    // The receive channel is read from the request again, so the request has to stay valid and
    // unchanged until `done` or `error` is set.
    const ReceiveParameters* const received = sends ? nullptr : row_of(kReceiveParameters, request->receive_channel);
    if (channel.list.ok && received != nullptr) request->receive_par_id = received->value;
    (channel.list.ok ? request->done : request->error) = 1;
    return Progress::Finished;
}

Progress cmd_krx_par_brc_dp(NcMod& drive, NcObj& object) {
    auto* const request = static_cast<NcBroadcastRequest*>(object.work.request.data);
    if (request == nullptr) {
        write_err_rec_cmd(drive, object, ServiceDataAddressZero, Id::None);
    } else if (kpnwc_init_brc_dp64(drive, drive.channel_of(object).status, *request)) {
        request->done = 1;
    } else {
        write_and_clear_ncobj_cmd_err_rec(drive, object);
        request->error = 1;
    }
    return Progress::Finished;
}

}  // namespace krx
