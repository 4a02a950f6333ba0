// The command tables of the objects that record parameter traces: drive modules and trace objects.
#include <mutex>

#include "drive/services/actions/action_tables.h"

namespace krx {
namespace {

/// The refusal becomes an error record when the command runs.
Verdict report(NcErrorNumber number) {
    return queue(NcCmdCode::TraceError, number);
}

Verdict start_drive_trace(const ActionCall& call) {
    NcTraceStatus& status = call.object.module().trace.status;
    if (is_recording(status)) return report(NcErrorNumber::TraceActive);
    status = NcTraceStatus::Started;
    return queue(NcCmdCode::TraceStart);
}

Verdict stop_drive_trace(const ActionCall& /*call*/) {
    return queue(NcCmdCode::TraceStop);
}

Verdict upload_drive_trace(const ActionCall& call) {
    NcTraceUploadRecord* upload = call.object.module().trace.upload;
    if (upload == nullptr) return answer(NcIfResult::NullData);

    // A library may share one record among its drives; nobody can claim it while this lock is held.
    const std::lock_guard lock(call.manager.locks.busy_flags);
    if (upload->busy != 0) return answer(NcIfResult::Busy);
    if (upload->requested != 0) return report(NcErrorNumber::TraceUploadActive);
    upload->total_length = 0;
    upload->error = NcErrorNumber::None;
    upload->requested = call.drive.node;
    return queue(NcCmdCode::TraceUpload);
}

constexpr CommandRow kModuleCommands[] = {
    {NcSubject::Trace, NcAction::Start, kAnyObject, start_drive_trace},
    {NcSubject::Trace, NcAction::Stop, kAnyObject, stop_drive_trace},
    {NcSubject::Trace, NcAction::Upload, kAnyObject, upload_drive_trace},
};

Verdict start_trace(const ActionCall& call) {
    MultiAxisTraceState& state = call.manager.multi_axis_trace;
    if (state.running != nullptr) return report(NcErrorNumber::TraceActive);

    NcTraceStruct& trace = call.object.trace();
    state = {.running = &call.object, .save_at_end = call.action == NcAction::StartAndSave};
    trace.config.status = NcTraceStatus::Started;
    if (state.save_at_end) trace.data_object.clear_result();
    NcObj& applications = call.manager.trace_object();
    if (&call.object != &applications) applications.trace().config.status = NcTraceStatus::Blocked;
    return queue(NcCmdCode::TraceStart);
}

Verdict stop_trace(const ActionCall& call) {
    MultiAxisTraceState& state = call.manager.multi_axis_trace;
    if (state.running != nullptr) state.stop_requested = true;
    state.save_at_end = false;
    return queue(NcCmdCode::TraceStop);
}

template <NcCmdCode kCode>
Verdict use_data_object(const ActionCall& call) {
    call.object.trace().data_object.clear_result();
    return queue(kCode);
}

Verdict load_configuration(const ActionCall& call) {
    const NcTraceStatus status = call.object.trace().config.status;
    if (is_recording(status) && status != NcTraceStatus::Blocked) return report(NcErrorNumber::TraceActive);
    return use_data_object<NcCmdCode::TraceLoadConfiguration>(call);
}

constexpr CommandRow kTraceCommands[] = {
    {NcSubject::Trace, NcAction::Start, kAnyObject, start_trace},
    {NcSubject::Trace, NcAction::StartAndSave, kAnyObject, start_trace},
    {NcSubject::Trace, NcAction::Stop, kAnyObject, stop_trace},
    {NcSubject::Trace, NcAction::Save, kAnyObject, use_data_object<NcCmdCode::TraceSave>},
    {NcSubject::Trace, NcAction::SaveRecording, kAnyObject, use_data_object<NcCmdCode::TraceSave>},
    {NcSubject::TraceConfig, NcAction::Load, kAnyObject, load_configuration},
    {NcSubject::TraceConfig, NcAction::Save, kAnyObject, use_data_object<NcCmdCode::TraceSaveConfiguration>},
};

}  // namespace

Verdict decide_module_command(const ActionCall& call) {
    return decide(kModuleCommands, call.subject, call);
}

Verdict decide_trace_command(const ActionCall& call) {
    return decide(kTraceCommands, call.subject, call);
}

}  // namespace krx
