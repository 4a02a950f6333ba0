// The blocks that make a trace object and configure it.
#include "trace/blocks/FubExecute.h"
#include "trace/support/Text.h"

using namespace FubExecute;

namespace {

// The object is handed to Held, so it outlasts this job. A null pointer is passed on as well, and
// the status reports it.
Status CreateQvTraceConfig(QvTraceConfigCreateType& instance) {
    TraceConfig* const trace = TraceConfig::CreateObject();
    HeldObject(instance.Held).hold(trace);
    return trace != nullptr ? TRC_OK : TRC_E_NO_MEMORY;
}

Status ImplYtQvTraceConfigSetTiming(QvTraceConfigSetTimingType& instance) {
    // The reference stays in scope until the setter has returned, so the object is not given up in
    // the middle of the call.
    const TraceRef trace = TraceConfig::FromIdent(instance.Ident);
    if (!trace) return TRC_E_INVALID_IDENT;
    return trace->setRecordTiming(instance.TotalRecordingTime, instance.TriggerOffsetTime);
}

Status ImplQvTraceConfigOptionalParameter(QvTraceConfigOptionalParameterType& instance) {
    const TraceRef trace = TraceConfig::FromIdent(instance.Ident);
    return trace ? trace->setConfigParam(instance.Parameter, instance.Value) : TRC_E_INVALID_IDENT;
}

Status ImplQvTraceAddDataPoint(QvTraceConfigAddDataPointType& instance) {
    const char* const name = Terminated(instance.DataPointName);
    const TraceRef trace = TraceConfig::FromIdent(instance.Ident);
    return trace ? trace->addDataPoint(name) : TRC_E_INVALID_IDENT;
}

// Serves both trigger blocks, whose instances differ in type but share these field names.
template <typename Block>
Status ImplQvTraceAddStartTrigger(Block& instance) {
    const TraceRef trace = TraceConfig::FromIdent(instance.Ident);
    if (!trace) return TRC_E_INVALID_IDENT;
    // A negative window is an error here, whereas QvTraceConfigLoad turns it into 0. The ident is
    // checked first, so an unknown ident with a window of -1 yields TRC_E_INVALID_IDENT.
    if (instance.Window < 0) return TRC_E_INVALID_ARG;
    const Trace::Trigger trigger{instance.Condition, instance.Threshold, instance.Window, 0};
    return trace->addStartTrigger(Terminated(instance.DataPointName), trigger);
}

}  // namespace

void QvTraceConfigCreate(QvTraceConfigCreateType* instance) {
    Run(instance, Job<QvTraceConfigCreateType, CreateQvTraceConfig>);
    // Happens on every call, not only when the job is started. Run takes the pointer unchecked,
    // but the dereference here needs the test.
    if (instance != nullptr) PublishAndHold(*instance);
}

void QvTraceConfigSetTiming(QvTraceConfigSetTimingType* instance) {
    // Goes through RunAtOnce, unlike the data point and trigger blocks, which use Run.
    RunAtOnce(instance, Job<QvTraceConfigSetTimingType, ImplYtQvTraceConfigSetTiming>);
}

void QvTraceConfigOptionalParameter(QvTraceConfigOptionalParameterType* instance) {
    RunAtOnce(instance, Job<QvTraceConfigOptionalParameterType, ImplQvTraceConfigOptionalParameter>);
}

void QvTraceConfigAddDataPoint(QvTraceConfigAddDataPointType* instance) {
    Run(instance, Job<QvTraceConfigAddDataPointType, ImplQvTraceAddDataPoint>);
}

void QvTraceConfigAddStartTrigger(QvTraceConfigAddStartTriggerType* instance) {
    Run(instance, Job<QvTraceConfigAddStartTriggerType, ImplQvTraceAddStartTrigger>);
}

void QvTraceConfigAddStartTriggerExt(QvTraceConfigAddStartTriggerExtType* instance) {
    // The parameter type that Job expects selects the matching instantiation of the template.
    Run(instance, Job<QvTraceConfigAddStartTriggerExtType, ImplQvTraceAddStartTrigger>);
}
