// QvTraceRecorder: activates a trace object, shows its state, and forwards the force inputs.
#include "trace/blocks/FubExecute.h"

using namespace FubExecute;

namespace {

using Recorder = QvTraceRecorderType;

Status ActivateQvTraceRecorder(Recorder& instance) {
    TraceRef trace = TraceConfig::FromIdent(instance.Ident);
    if (!trace) return TRC_E_INVALID_IDENT;
    const Status status = trace->activateTrace();
    if (!Failed(status)) HeldObject(instance.Held).hold(trace.release());
    return status;
}

template <Status (TraceConfig::*Action)()>
Status delegate_action_helper(Recorder& instance) {
    // Looked up, because Enable may fall and the block let the object go while this job waits or runs.
    const TraceRef trace = TraceConfig::FromIdent(TraceConfig::IdentOf(HeldObject(instance.Held).get()));
    return trace ? (*trace.*Action)() : TRC_E_INVALID_IDENT;
}

void TriggerTraceAction(Recorder& instance, FubJob action) {
    SetState(instance.Internal, EXEC_BUSY);
    instance.Busy = true;
    instance.StatusID = TRC_OK;
    if (const Status refusal = TriggerFubProcessing(action, &instance); Failed(refusal)) {
        Finish(instance.Internal, refusal);
    }
    if (StateOf(instance.Internal) != EXEC_RESULT) return;
    instance.Busy = false;
    instance.StatusID = instance.Internal.Status;
    instance.Error = Failed(instance.StatusID);
    SetState(instance.Internal, EXEC_HOLD);
}

void ServeForceInputs(Recorder& instance, const TraceConfig& trace) {
    if (instance.Error) {
        // A refused action is forgotten once the input that would count now is FALSE.
        if ((instance.WaitingForTrigger && instance.ForceStart == 0) ||
            (instance.WaitingForStop && instance.ForceStop == 0)) {
            instance.Internal.Status = TRC_OK;
        }
    } else if (trace._isActivated() && !trace._isTraceFinished()) {
        if (instance.ForceStop != 0) {
            TriggerTraceAction(instance, Job<Recorder, delegate_action_helper<&TraceConfig::forceStop>>);
        } else if (instance.ForceStart != 0 && instance.WaitingForTrigger) {
            TriggerTraceAction(instance, Job<Recorder, delegate_action_helper<&TraceConfig::forceStart>>);
        }
    }
}

QvTraceRecorderStateEnum StateWithoutObject(const Recorder& instance) {
    if (instance.Enable == 0) return DISABLED;
    return instance.Busy && instance.Ident != 0 ? READY_TO_APPLY : RECORD_FAILURE;
}

/// `trace` is null when the block shows none.
void Mirror(Recorder& instance, const TraceConfig* trace) {
    const QvTraceRecorderStateEnum state = trace != nullptr ? trace->_getState() : StateWithoutObject(instance);
    instance.DataIdent = TraceConfig::IdentOf(trace);
    instance.Active = trace != nullptr;
    instance.State = state;
    instance.Configuring = state == CONFIG_PROCESSING || state == CONFIG_APPLIED;
    instance.WaitingForTrigger = state == WAIT_START_TRIGGER;
    instance.WaitingForStop = state == WAIT_STOP_EVENT;
    instance.ProcessingData = state == PROCESS_DATA;
    instance.DataAvailable = trace != nullptr && trace->_hasTraceData();
}

}  // namespace

void QvTraceRecorder(QvTraceRecorderType* instance) {
    if (instance == nullptr) return;
    const bool enable = instance->Enable != 0;
    bool done = false;
    bool busy = false;
    instance->StatusID = Exec(instance->Internal, enable ? 1 : 0, Job<Recorder, ActivateQvTraceRecorder>, instance,
                              done, busy, instance->Error);

    const HeldObject held(instance->Held);
    const TraceConfig* const trace = held.get();
    instance->Busy = busy || trace != nullptr;
    Mirror(*instance, enable ? trace : nullptr);
    if (!enable) {
        held.letGo();
    } else if (trace != nullptr && StateOf(instance->Internal) == EXEC_HOLD) {
        ServeForceInputs(*instance, *trace);
    }
}
