// The way of a diagnostics request: from the entry through the FIFO to the task, and back into the caller's record.
#include "drive/services/diagnostics/vdg_interface.h"

#include <array>
#include <atomic>
#include <cinttypes>
#include <utility>

#include "drive/core/config/nc_objects.h"
#include "drive/core/config/task_control.h"
#include "drive/core/model/net_trace.h"
#include "drive/services/actions/diagnostics_entry.h"
#include "drive/services/diagnostics/action_table.h"
#include "drive/services/diagnostics/error_element.h"

namespace krx {
namespace {

using enum NcErrorNumber;

// Accepts diagnostics requests in the caller's task and passes them through a FIFO to a task that
// executes them one by one. The caller's record is the channel back: it is set to busy before
// queuing, and its status is written last, once the output or the error document is in place. FIFO
// and task are created by the first request rather than at set-up. If set-up or creation fails,
// the error is kept and requests are answered directly in the caller's task, without the FIFO.
constexpr const char* kTaskName = "Krx10VdgTask";
constexpr const char* kFifoName = "Krx10VdgFifo";
constexpr uint32_t kPriority = 9;
constexpr uint32_t kStackSize = 4096;
constexpr uint32_t kFifoMessages = 20;

// One request as it travels through the FIFO. It holds a pointer to the caller's record, which
// must therefore stay valid until its status has left busy.
struct VdgMessage {
    static constexpr uint32_t kCode = 252;

    uint32_t code = kCode;
    uint32_t ident = 0;
    VdgAction action{};
    VdgMotionActionRec* record = nullptr;
};
// The FIFO is sized, written and read in units of this size: 20 messages make 320 bytes.
static_assert(sizeof(VdgMessage) == 16);

/// Why the interface cannot work. It lasts, and every request is answered with it.
struct InitError {
    // None means that the interface can work; any other number makes VdgMotionAction_Frame answer
    // with the error.
    NcErrorNumber number = None;
    FixedText<31> cause;
    const char* effect = "";
    // Keeps the two log lines from being repeated with every request.
    bool logged = false;
};

InitError init_error;  // The requesting task's, once init phase 0 has ended.
// Handed to every call. The requesting task looks up idents in its object list too, when it traces
// a request.
vdg_nc_list kept;
/// The diagnostics task's; with an init error there is no such task, and it is the requesting task's.
std::array<char, kFailureDocumentSize + 1> failure_document;

NcObj trace_object;
NcTraceStruct trace_structure;

// The network trace.

void VdgMotionAction_NetTrace(nc_list& manager, uint32_t ident, VdgAction action, NetTraceCode code,
                              const err_rec& error = {}) {
    // Failures are traced even when the diagnostics flag is off; queued and done notes need the
    // flag.
    if (!error.failed() && !manager.flags.has(ManagerFlags::kTraceDiagnostics)) return;

    // An ident that names no entry, such as 0, gives null, and the note is then written with
    // global scope through the first drive.
    const NcObj* object = kept.objects.object_of(manager, ident);
    const auto write = [&](NetTraceCode each, Bytes data) {
        if (object == nullptr) {
            write_info_net_trace_pardat6B(manager.first_drive(), TraceScope::Global, 0, 0, each, data);
        } else {
            write_info_net_trace_pardat6B(*object->drive, TraceScope::Drive, object->trace_extra(), object->channel,
                                          each, data);
        }
    };
    struct [[gnu::packed]] ActionData {
        VdgAction action;
        NcErrorNumber number;
    };
    write(code, bytes_of(ActionData{action, error.number}));
    // A failure leaves two notes: the action with its error number, then the error with its
    // additional information.
    if (error.failed()) write(net_trace_code(DrvParId::AxisError), bytes_of(ErrorData{error.number, error.info}));
}

// Answers.

/// The caller polls the status from its own task.
void set_status(VdgMotionActionRec& record, VdgStatus status) {
    // The release order makes everything written to the record before this visible to a caller
    // that reads the new status with acquire order.
    std::atomic_ref(record.status).store(status, std::memory_order_release);
}

void answer_failure(const nc_list& manager, VdgMotionActionRec& record, const err_rec_entry& error,
                    const ErrorTexts& texts) {
    // The document gets one byte less than the array holds, so the terminator fits even behind a
    // full document.
    XmlDocument xml({failure_document.data(), kFailureDocumentSize});
    VdgMotion_CreateXmlErrorList(xml, manager, error, texts);
    failure_document[xml.view().size()] = '\0';
    record.error = {failure_document.data(), xml.view().size()};
    // Comes last, because the caller may read the error document as soon as it sees the status.
    set_status(record, VdgStatus::Failed);
}

void answer_init_error(nc_list& manager, VdgAction action, VdgMotionActionRec& record) {
    // The exchange returns the old value, so the cause and its effect are logged with the first
    // answer alone.
    if (!std::exchange(init_error.logged, true)) {
        log_error_text(init_error.cause.view());
        log_error_text(init_error.effect);
    }
    const err_rec error{.number = init_error.number};
    VdgMotionAction_NetTrace(manager, 0, action, NetTraceCode::VdgActionFailed, error);
    // This path bypasses VdgMotionAction_SendMsg, which otherwise clears the output.
    record.output = {};
    // No time is given, as the clock may be the very function that is missing. A zero time also
    // keeps the date conversion from being called.
    answer_failure(manager, record, {.record = error, .time = {}},
                   VdgMotion_CreateErrorText(manager, error).value_or(ErrorTexts{}));
}

/// Not inlined, so that its texts do not take up the task's small stack while an action runs.
[[gnu::noinline]] void answer_failed_action(nc_list& manager, const VdgMessage& message, const err_rec& status) {
    VdgMotionAction_NetTrace(manager, message.ident, message.action, NetTraceCode::VdgActionFailed, status);
    ErrorTexts texts = VdgMotion_CreateErrorText(manager, status).value_or(ErrorTexts{});
    // When the table offers no further information, the action itself is named: action 5 gives
    // "actionID: 0x00000005".
    if (texts.info.empty()) {
        format_text(texts.info.tail(), "actionID: 0x%08" PRIX32, static_cast<uint32_t>(message.action));
    }
    err_rec_entry error{.record = status, .time = {}};
    manager.yt.siosClockGetTime(&error.time);
    answer_failure(manager, *message.record, error, texts);
}

// The task.

void VdgMotionAction_Execute(nc_list& manager, const VdgMessage& message) {
    VdgCall call{manager, kept, *message.record};
    if (!run_action(call, message.ident, message.action)) return answer_failed_action(manager, message, call.status);
    // Traced before the status is set, since the caller may reuse the record as soon as it reads
    // done.
    VdgMotionAction_NetTrace(manager, message.ident, message.action, NetTraceCode::VdgActionDone);
    set_status(*message.record, VdgStatus::Done);
}

[[noreturn]] void VdgMotionIdleTask(void* argument) {
    nc_list& manager = *static_cast<nc_list*>(argument);
    for (;;) {
        VdgMessage message;
        // Sleeps in the kernel until a request arrives. Messages with a code other than 252 are
        // dropped.
        if (RtkReadFifo(manager.diagnostics.fifo, &message, sizeof(message), RTK_WAIT_FOREVER) != RTK_OK) {
            RtkSleepTaskUsec(RPS_TICK_USEC);  // A FIFO that fails at once must not make the task spin.
        } else if (message.code == VdgMessage::kCode) {
            VdgMotionAction_Execute(manager, message);
        }
    }
}

/// False, with the init error set, unless the kernel call has succeeded.
bool check_install_step(RtkStatus status, const char* function, NcErrorNumber number, const char* effect) {
    if (status == RTK_OK) return true;
    init_error = {.number = number, .effect = effect};
    // The function names passed in have 13 letters each, so the fixed part takes 26 of the 31
    // characters and leaves five for the status.
    format_text(init_error.cause.tail(), "Error of %s(): %" PRIu32, function, static_cast<uint32_t>(status));
    return false;
}

/// What an earlier load of the module has left under the name.
RtkStatus delete_stale(const char* name, RtkStatus (*remove)(RtkIdent)) {
    RtkIdent stale = 0;
    // A name that is not found counts as success, as there is nothing to delete.
    return RtkGetIdent(name, &stale) == RTK_OK ? remove(stale) : RtkStatus{RTK_OK};
}

void VdgMotionIdleTaskInstall(nc_list& manager) {
    ManagerDiagnostics& diagnostics = manager.diagnostics;
    text_string_copy(diagnostics.task.name, kTaskName);
    // The chain stops at the first failure, whose error is thus the one kept. The old task goes
    // before the FIFO it reads from, and the new FIFO exists before the new task, which may start
    // reading at once.
    diagnostics.running =
        check_install_step(delete_stale(kTaskName, RtkDeleteTask), "RtkDeleteTask", VdgTaskDeleteFailed,
                           "Error deleting VDG Motion Task") &&
        check_install_step(delete_stale(kFifoName, RtkDeleteFifo), "RtkDeleteFifo", VdgFifoDeleteFailed,
                           "Error deleting VDG Motion Fifo") &&
        check_install_step(RtkCreateFifo(kFifoName, kFifoMessages * sizeof(VdgMessage), 0, &diagnostics.fifo),
                           "RtkCreateFifo", VdgFifoCreateFailed, "Error creating VDG Motion Fifo") &&
        check_install_step(RtkCreateTask(kTaskName, kPriority, kStackSize, kStackSize, 0, VdgMotionIdleTask, &manager,
                                         &diagnostics.task.ident),
                           "RtkCreateTask", VdgTaskCreateFailed, "Error creating VDG Motion Task");
}

uint32_t VdgMotionAction_SendMsg(nc_list& manager, uint32_t ident, VdgAction action, VdgMotionActionRec& record) {
    // Cleared and set to busy before the write: the task may finish the action before RtkWriteFifo
    // returns, and a later busy would overwrite its answer.
    record.output = record.error = {};
    set_status(record, VdgStatus::Busy);
    VdgMotionAction_NetTrace(manager, ident, action, NetTraceCode::VdgActionQueued);

    const VdgMessage message{.ident = ident, .action = action, .record = &record};
    // Does not wait, so a full FIFO gives an error at once instead of holding up the caller's
    // task.
    const RtkStatus status = RtkWriteFifo(manager.diagnostics.fifo, &message, sizeof(message), RTK_NO_WAIT);
    if (status != RTK_OK) {
        VdgMotionAction_NetTrace(manager, ident, action, NetTraceCode::VdgActionFailed, {.number = VdgFifoWriteFailed});
        // The task will not answer a message that was not queued, so the record leaves busy here
        // and the return value carries the error.
        set_status(record, VdgStatus::Done);
    }
    return static_cast<uint16_t>(status);
}

// Set-up.

void add_trace_object(nc_list& manager) {
    const NcObj& first = manager.trace_object();
    // A copy of the first trace object's structure, so that a configuration loaded for diagnostics
    // does not overwrite the application's. It is filled before init_nc_obj receives its header.
    trace_structure = first.trace();
    // The new object sits on the same drive, one channel further: a first object on channel 1
    // gives channel 2.
    init_nc_obj(trace_object,
                {*first.drive, NcObjType::Trace, static_cast<uint8_t>(first.channel + 1), trace_structure.header});
    manager.diagnostics.trace_object = &trace_object;
}

void note_missing_function(std::string_view cause) {
    init_error = {VdgPlatformFunctionMissing, FixedText<31>(cause), "VDG Motion: YT function missing"};
}

}  // namespace

void VdgMotionInit(nc_list& manager) {
    manager.built_in_texts = built_in_etx_ele();
    // VdgMotion_CreateErrorText looks its texts up in these tables, so without this step errors
    // would lack the built-in texts.
    append_etx_ele(manager.text_tables, manager.built_in_texts);
    add_trace_object(manager);

    // An error from an earlier set-up must not outlast it, as the checks below set the error but
    // do not clear it.
    init_error = {};
    // One missing function is enough; if both are absent, the clock is the one reported.
    if (manager.yt.siosClockGetTime == nullptr) {
        note_missing_function("VDG Motion: siosClockGetTime()");
    } else if (manager.yt.DT_TO_DTStructure == nullptr) {
        note_missing_function("VDG Motion: DT_TO_DTStructure()");
    }
    // Set even with an init error, so that requests receive an error document instead of the
    // answer that nothing is installed.
    manager.diagnostics.present = true;
}

void end_diagnostics(nc_list& manager) {
    ManagerDiagnostics& diagnostics = manager.diagnostics;
    // First, so that no request brings the task back.
    diagnostics.present = false;
    diagnostics.running = false;
    nc_task_delete(manager.yt, diagnostics.task);
    // Runs after the task's deletion has been requested, and is optional.
    if (diagnostics.exit_function != nullptr) diagnostics.exit_function(diagnostics.exit_argument);
}

uint32_t VdgMotionAction_Frame(uint32_t ident, VdgAction action, VdgMotionActionRec* record) {
    nc_list* const manager = p_nc_list;
    // These three answers come back as the return value alone; the record is not touched before it
    // is known to be there.
    if (manager == nullptr) return static_cast<uint32_t>(NcIfResult::ChainEmpty);
    if (!manager->diagnostics.present) return static_cast<uint32_t>(NcIfResult::NotInstalled);
    if (record == nullptr) return static_cast<uint32_t>(NcIfResult::NullData);

    // A failed installation sets the init error, so later requests do not try again.
    if (init_error.number == None && !manager->diagnostics.running) VdgMotionIdleTaskInstall(*manager);
    // Tested again because the installation just above may have failed.
    if (init_error.number == None) return VdgMotionAction_SendMsg(*manager, ident, action, *record);
    answer_init_error(*manager, action, *record);
    // The request counts as accepted; the failure is told by the record's status and error
    // document.
    return static_cast<uint32_t>(NcIfResult::Ok);
}

}  // namespace krx
