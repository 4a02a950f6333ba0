/*
 * Sends cams to several drives in parallel, segment by segment, with a state machine for each
 * transfer. `transfer_cam_parallel` is called until it answers Finished; it checks the request,
 * reports the end and, for virtual drives, also sends. For real drives the sending belongs to a
 * pass over the drives, run by a separate task or directly by `transfer_cam_parallel_control`. The
 * stored state passes a transfer from one side to the other, so all that the other side reads has
 * to be written before it.
 */
#include "drive/core/runtime/cam_transfer.h"

#include <algorithm>
#include <atomic>

#include "drive/core/config/task_control.h"
#include "drive/core/model/error_records.h"
#include "drive/core/network/block_transfer.h"
#include "drive/core/runtime/user_log.h"
#include "drive/core/support/error_log.h"

namespace krx {
namespace {

using State = NcCamTransferState;
using Trigger = uint32_t;

constexpr uint32_t kFifoSize = 10 * sizeof(Trigger);

/// Whoever stores a state hands all of the transfer over with it.
std::atomic_ref<State> state_of(NcTransferDescriptor& transfer) {
    return std::atomic_ref(transfer.cam_state);
}

bool belongs_to_pass(NcTransferDescriptor& transfer) {
    // The last answer is left to `transfer_cam_parallel`, which also ends the transfer. The
    // comparison depends on the order of the enumerators: the sending states and `AwaitAnswer`
    // must come before `AwaitLastAnswer`.
    return std::atomic_ref(transfer.cam_by_task) != 0 && state_of(transfer) < State::AwaitLastAnswer;
}

// ---- Segments ----

/// Fills the request, whose data lie in `first_segment` if they have a header. Gives the number of cam bytes in it.
size_t compose_segment(const NcTransferDescriptor& transfer, State state, AcycRequest& request,
                       MutableBytes first_segment) {
    if (state == State::SendNext) {
        // Later segments point straight into the requester's cam data, which must stay valid until
        // the last one is sent.
        const Segment segment = next_segment(Access::Write, transfer.cam_remaining);
        request.par_id = segment.par_id;
        request.data = {transfer.cam_next, segment.size};
        return segment.size;
    }
    // Nothing has been sent yet, so `cam_remaining` is still the length of the whole cam. If a
    // segment held 32 bytes and the header took 6, a cam of 100 bytes would start with 26 and
    // leave 74.
    const IndexedBlockHeader header{.index = transfer.request->index, .length = transfer.cam_remaining};
    const size_t size = std::min<size_t>(transfer.cam_remaining, first_segment.size() - sizeof(header));
    store_le(first_segment.data(), header);
    std::copy_n(transfer.cam_next, size, first_segment.begin() + sizeof(header));
    request.par_id = DrvParId::CamIndexAndData;
    request.data = first_segment.first(sizeof(header) + size);
    return size;
}

State send_segment(NcMod& drive, NcModuleWork& work, State state) {
    // Without the claim the state stays as it is and the next call tries again. After a successful
    // request the claim is kept until `check_answer` has the answer.
    if (!acyc_claim(drive)) return state;

    NcTransferDescriptor& transfer = *work.transfer;
    AcycRequest request{.access = Access::Write,
                        .padded_to = kSegmentSize,
                        .extra = work.transfer_object->trace_extra(),
                        .channel = work.transfer_object->channel};
    std::array<uint8_t, kSegmentSize> first_segment;
    const size_t size = compose_segment(transfer, state, request, first_segment);
    if (!nc_net_AcycMultiRequ(drive, work.transfer_status, request)) {
        acyc_release(drive);
        return State::ReportError;
    }
    // Moved on before the answer is in: a refusal ends the transfer, so no segment is ever sent
    // again.
    transfer.cam_next += size;
    transfer.cam_remaining -= size;
    if (transfer.cam_remaining != 0) return State::AwaitAnswer;
    log_user_event(*drive.manager, UserEvent::CamLastSegment);
    return State::AwaitLastAnswer;
}

/// A warning stays in the status until the end: the cam is reported as done after it, so it has to be whole.
State check_answer(NcMod& drive, NcModuleWork& work, State state) {
    log_user_event(*drive.manager, UserEvent::CamAnswerCheck);
    err_rec& status = work.transfer_status;
    if (nc_net_AcycMultiResp(drive, status, work.transfer_object->channel) == Progress::Running) return state;
    acyc_release(drive);

    if (status.failed() && !is_warning(status.number)) return State::ReportError;
    if (work.transfer->cam_remaining != 0) return State::SendNext;
    return status.failed() ? State::ReportError : State::MarkDone;
}

// Does one step per call and stores the new state last. A cam of three segments goes through
// SendFirst, AwaitAnswer, SendNext, AwaitAnswer, SendNext and AwaitLastAnswer, and then to
// MarkDone if there was no warning.
void transfer_cam_parallel_data_transfer(NcMod& drive, NcModuleWork& work) {
    const std::atomic_ref state = state_of(*work.transfer);
    switch (const State now = state) {
        case State::SendFirst:
        case State::SendNext: state = send_segment(drive, work, now); break;
        case State::AwaitAnswer:
        case State::AwaitLastAnswer: state = check_answer(drive, work, now); break;
        default: break;
    }
}

// ---- Start and end ----

NcErrorNumber check_request(const NcDataBlockRequest* request) {
    if (request == nullptr) return NcErrorNumber::BlockStructureAddressZero;
    if (request->index == 0) return NcErrorNumber::BlockIndexZero;
    if (request->module_name[0] != '\0') return NcErrorNumber::BlockModuleNameNotAllowed;
    if (request->data == nullptr) return NcErrorNumber::BlockDataAddressZero;
    if (request->length == 0) return NcErrorNumber::BlockDataLengthZero;
    return NcErrorNumber::None;
}

State start(NcMod& drive, NcModuleWork& work) {
    // Counted before the check, since a refused request also runs through `finish`, which takes
    // both counts back.
    ++drive.parallel_cams;
    if (!drive.is_virtual()) ++drive.manager->cams.to_real_drives;

    NcTransferDescriptor& transfer = *work.transfer;
    work.transfer_status = {.number = check_request(transfer.request)};
    if (work.transfer_status.failed()) return State::ReportError;
    transfer.cam_next = static_cast<const uint8_t*>(transfer.request->data);
    transfer.cam_remaining = transfer.request->length;
    // Has to be stored before `SendFirst`, which the caller sets on return: from then on a pass
    // may take the transfer, and needs the data pointer and the length ready.
    std::atomic_ref(transfer.cam_by_task) = drive.is_virtual() ? 0 : 1;
    return State::SendFirst;
}

State report_error(NcModuleWork& work) {
    // Read first, because the next call clears the status.
    const bool warning = is_warning(work.transfer_status.number);
    write_and_clear_mod_err_rec(*work.transfer_object, work.transfer_status);
    return warning ? State::MarkDone : State::MarkFailed;
}

State mark(NcDataBlockRequest* request, bool done) {
    // A null request gets here too, after `check_request` has refused it, and has no record to
    // mark. Otherwise `transferred` is stored before `done`, and is left alone on a failure.
    if (request == nullptr) return State::Finish;
    if (done) request->transferred = request->length;
    (done ? request->done : request->error) = 1;
    return State::Finish;
}

State finish(NcMod& drive, NcTransferDescriptor& transfer) {
    std::atomic_ref(transfer.cam_by_task) = 0;
    --drive.parallel_cams;
    if (!drive.is_virtual()) --drive.manager->cams.to_real_drives;
    return State::Start;
}

// ---- The passes ----

void run_pass(nc_list& manager) {
    for (NcMod& drive : manager.drives) {
        if (drive.is_virtual() || drive.parallel_cams == 0) continue;
        for (uint8_t channel = 0; channel < kChannelsPerDrive; ++channel) {
            NcModuleWork& work = drive.module(channel).module().work;
            // Loaded once, so that the null test and the use below see the same pointer.
            NcTransferDescriptor* transfer = std::atomic_ref(work.transfer);
            if (drive.channels[channel].enabled && transfer != nullptr && belongs_to_pass(*transfer)) {
                transfer_cam_parallel_data_transfer(drive, work);
            }
        }
    }
}

void trigger_task(nc_list& manager) {
    ParallelCams& cams = manager.cams;
    log_user_event(manager, UserEvent::CamTriggerRequested);
    // Admits one message at a time: the flag stays set until the task has ended its pass, and
    // triggers in between are dropped. A failed write resets it, so that the next trigger can try
    // again.
    if (cams.triggered.exchange(true)) {
        log_user_event(manager, UserEvent::CamAlreadyTriggered);
    } else if (const Trigger message = 0; RtkWriteFifo(cams.fifo, &message, sizeof(message), RTK_NO_WAIT) != RTK_OK) {
        cams.triggered = false;
    }
    log_user_event(manager, UserEvent::CamTriggerDone);
}

void CamTransfer_Task(void* argument) {
    nc_list& manager = *static_cast<nc_list*>(argument);
    for (;;) {
        Trigger message = 0;
        if (RtkReadFifo(manager.cams.fifo, &message, sizeof(message), RTK_WAIT_FOREVER) != RTK_OK) continue;
        log_user_event(manager, UserEvent::CamTaskPassStart);
        run_pass(manager);
        log_user_event(manager, UserEvent::CamTaskPassEnd);
        manager.cams.triggered = false;
    }
}

bool CamTransfer_TaskInstall(nc_list& manager) {
    const uint8_t configured = manager.config.cam_task_class;
    // A configured class of zero stands for the manager's own class.
    const auto priority = cyclic_priority_of(manager.yt, configured != 0 ? configured : manager.cycle.task_class);
    if (!priority) return false;

    if (const RtkStatus status = RtkCreateFifo("Krx10CamTrfFifo", kFifoSize, 0, &manager.cams.fifo); status != RTK_OK) {
        log_error(status, "CreateFifo Krx10CamTrfFifo");
        return false;
    }
    // Created after the FIFO, which the task reads as soon as it runs.
    return nc_task_create(manager.cams.task, *priority - 1, CamTransfer_Task, &manager);
}

}  // namespace

Progress transfer_cam_parallel(NcMod& drive, NcObj& module) {
    NcModuleWork& work = module.module().work;
    NcTransferDescriptor& transfer = *work.transfer;
    const std::atomic_ref state = state_of(transfer);
    // States that wait for nothing follow one another within one call: a null request goes from
    // Start through ReportError, MarkFailed and Finish, and the first call already returns
    // Finished.
    for (;;) {
        switch (state) {
            case State::Start: state = start(drive, work); break;
            case State::ReportError: state = report_error(work); break;
            case State::MarkFailed: state = mark(transfer.request, false); break;
            case State::MarkDone: state = mark(transfer.request, true); break;
            case State::Finish: state = finish(drive, transfer); return Progress::Finished;
            default:
                // While a pass owns the transfer, this call does no sending. The state is then
                // read anew: up to `AwaitLastAnswer` the caller has to come back, and a later
                // state is worked off at once.
                if (!belongs_to_pass(transfer)) transfer_cam_parallel_data_transfer(drive, work);
                if (state <= State::AwaitLastAnswer) return Progress::Running;
        }
    }
}

void transfer_cam_parallel_control(nc_list& manager) {
    if (manager.cams.to_real_drives == 0) return;
    if (manager.cams.has_task()) return trigger_task(manager);
    log_user_event(manager, UserEvent::CamDirectPassStart);
    run_pass(manager);
    log_user_event(manager, UserEvent::CamDirectPassEnd);
}

// Returns false just when the cam task cannot be installed. With no drives, or virtual ones alone,
// no task is needed; without an I/O image the mode is switched off and the result is still true.
bool choose_cam_transfer_mode(nc_list& manager) {
    if (manager.config.parallel_cam_transfer == 0 || std::ranges::all_of(manager.drives, &NcMod::is_virtual)) {
        return true;
    }
    if (!manager.io_image.available) {
        manager.config.parallel_cam_transfer = 0;
        log_info(0, "Parallel transfer of CAM data not possible");
        return true;
    }
    nc_task& task = manager.cams.task;
    text_string_copy(task.name, "Krx10CamTrfTsk");
    if (!CamTransfer_TaskInstall(manager)) {
        log_error(0, "%s: Install error", task.name.data());
        return false;
    }
    log_info(0, "%s: Install OK", task.name.data());
    return true;
}

}  // namespace krx
