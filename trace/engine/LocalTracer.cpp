#include "trace/engine/LocalTracer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "trace/engine/DataPointName.h"
#include "trace/engine/IecTypes.h"
#include "trace/engine/StartTrigger.h"
#include "trace/engine/TraceApplyHelper.h"
#include "trace/support/EpochClock.h"
#include "trace/support/Logbook.h"
#include "trace/support/System.h"
#include "trace/support/Text.h"

namespace {

constexpr uint32_t DefaultCycleUsecs = 2000;
constexpr uint32_t ProgramPosition = 254;  // Behind the PLC programs, so that a record holds this cycle's results.

void LogRemark(const SamplingRequest& request, const SamplingPlan& plan) {
    const auto cycleTime = static_cast<float>(ToSeconds(request.cycleUsecs));
    switch (plan.remark) {
        case SamplingPlan::Remark::Raised:
            LogTraceIssue(TRC_W_SAMPLE_TIME_RAISED,
                          {LogArgument::Float(plan.sampleTime), LogArgument::Float(cycleTime)});
            break;
        case SamplingPlan::Remark::Adjusted:
            LogTraceIssue(TRC_I_SAMPLE_TIME_ADJUSTED,
                          {LogArgument::Float(request.sampleTime.value_or(0)), LogArgument::Float(plan.sampleTime)});
            break;
        case SamplingPlan::Remark::None: break;
    }
}

/// Nothing when the getter has no value now.
std::optional<double> CurrentValue(const LocalTracer::PV& variable) {
    const ValueSource& source = variable.source;
    uint64_t buffer = 0;
    if (source.getter != nullptr && !source.getter(variable.name.get(), source.type, &buffer)) return std::nullopt;
    const std::optional<double> value =
        IecValueAsDouble(source.type, source.getter != nullptr ? &buffer : source.address);
    if (!value) LogTraceIssue(TRC_E_TYPE_UNSUPPORTED, "Could not convert IEC-type %d", source.type);
    return value.value_or(NAN);
}

}  // namespace

TraceConfig::IProvider* TraceConfig::IProvider::CreateLocalTracer(TraceConfig& owner) {
    return new (std::nothrow) LocalTracer(owner);
}

LocalTracer::LocalTracer(TraceConfig& owner) : CyclicProvider(owner) {}

LocalTracer::~LocalTracer() {
    leaveOwner();
    deleteProgram();
}

bool LocalTracer::StartTrigger::operator==(const StartTrigger& other) const {
    return variable == other.variable && IsSameTrigger(trigger, other.trigger);
}

// Configuration

LocalTracer::PV* LocalTracer::findVarEntry(const char* name) const {
    const char* const interned = _FindHashedString(WithoutGlobalScope(name));
    const auto found = std::ranges::find(variables_, interned, [](const auto& each) { return each->name.get(); });
    return found != variables_.end() ? found->get() : nullptr;
}

Status LocalTracer::createVarEntry(const char* name, PV*& variable) {
    if (IsEmpty(name)) return TRC_E_INVALID_ARG;
    if (phase_ != Phase::Idle) return TRC_E_INVALID_STATE;
    ValueSource source;
    if (const Status status = ResolveValueSource(WithoutGlobalScope(name), source); Failed(status)) return status;

    variable = findVarEntry(name);
    if (variable == nullptr) {
        HashedString interned = Intern(WithoutGlobalScope(name));
        if (!interned) {
            LogTraceIssue(TRC_E_UNEXPECTED, "Unexcpected error in 'LocalTracer::createVarEntry'");
            return TRC_E_UNEXPECTED;
        }
        variable = variables_.emplace_back(std::make_unique<PV>(PV{std::move(interned)})).get();
    }
    variable->source = source;  // Also of a known name, which may have been registered anew at another address.
    return TRC_OK;
}

Status LocalTracer::addDataPoint(const char* name) {
    PV* variable = nullptr;
    if (const Status status = createVarEntry(name, variable); Failed(status)) return status;
    if (variable->active) return TRC_I_ALREADY_DONE;
    variable->active = true;
    report(READY_TO_APPLY);
    return TRC_OK;
}

Status LocalTracer::removeDataPoint(const char* name) {
    if (phase_ != Phase::Idle) return TRC_E_INVALID_STATE;
    PV* const variable = findVarEntry(name);
    if (variable == nullptr || !variable->active) return TRC_E_NOT_FOUND;
    variable->active = false;
    return TRC_OK;
}

Status LocalTracer::addStartTrigger(const char* name, const Trace::Trigger& trigger) {
    const bool first = variables_.empty();
    PV* variable = nullptr;
    if (const Status status = createVarEntry(name, variable); Failed(status)) return status;
    const StartTrigger entry{variable, trigger};
    if (std::ranges::count(triggers_, entry) != 0) return TRC_I_ALREADY_DONE;
    triggers_.push_back(entry);
    // A trigger alone is worth running for: it starts the other provider.
    if (first) setStateSilently(READY_TO_APPLY);
    return TRC_OK;
}

Status LocalTracer::removeStartTrigger(const char* name, const Trace::Trigger& trigger) {
    if (phase_ != Phase::Idle) return TRC_E_INVALID_STATE;
    return std::erase(triggers_, StartTrigger{findVarEntry(name), trigger}) != 0 ? TRC_OK : TRC_E_NOT_FOUND;
}

// Activation

Status LocalTracer::applyConfig() {
    if (phase_ != Phase::Idle) return TRC_E_IN_USE;
    if (variables_.empty() || owner() == nullptr) return TRC_E_NOTHING_TO_RECORD;
    const TraceParameters& parameters = owner()->parameters();
    if (!parameters.get(PARAM_TOTAL_RECORDING_TIME)) return TRC_E_NOTHING_TO_RECORD;

    const auto taskClass = static_cast<uint32_t>(parameters.get(PARAM_PV_TASK_CLASS).value_or(TC_FIRST));
    std::unique_ptr<TraceApplyHelper> run = prepareRun(parameters, taskClass);
    if (!run) return TRC_E_NO_MEMORY;
    if (!advance(Phase::Idle, Phase::Starting)) return TRC_E_IN_USE;  // Another task was faster.
    acquire();
    run_ = std::move(run);
    signals_ = 0;
    for (StartTrigger& entry : triggers_) entry.trigger.state = 0;
    report(CONFIG_PROCESSING);

    if (createProgram(taskClass, ProgramPosition)) return TRC_PENDING;
    LogTraceIssue(TRC_E_UNEXPECTED, "Starting PV trace-processing failed");
    phase_ = Phase::Idle;
    cleanupTraceHelper(true);
    return TRC_E_UNEXPECTED;
}

std::unique_ptr<LocalTracer::TraceApplyHelper> LocalTracer::prepareRun(const TraceParameters& parameters,
                                                                       uint32_t taskClass) const {
    std::unique_ptr<TraceApplyHelper> run(new (std::nothrow) TraceApplyHelper);
    if (!run) return nullptr;
    for (const auto& variable : variables_) {
        if (variable->active) run->addSlot(*variable);
    }
    const SamplingRequest request{.totalTime = parameters.get(PARAM_TOTAL_RECORDING_TIME).value_or(MinRecordingTime),
                                  .triggerOffset = parameters.get(PARAM_TRIGGER_OFFSET_TIME).value_or(0),
                                  .sampleTime = parameters.get(PARAM_PV_SAMPLE_TIME),
                                  .cycleUsecs = CycleTimeOf(taskClass, DefaultCycleUsecs),
                                  .recordSize = run->recordSize()};
    const SamplingPlan plan = PlanSampling(request);
    LogRemark(request, plan);
    return run->allocateRing(plan) ? std::move(run) : nullptr;
}

Status LocalTracer::checkTrace() const {
    switch (phase_) {
        case Phase::Starting: return TRC_PENDING;
        case Phase::Sampling:
        case Phase::Finished: return TRC_OK;  // A short recording can be over before the first look.
        case Phase::Idle:
        case Phase::Aborted: break;
    }
    return TRC_E_UNEXPECTED;
}

// The cyclic program. Between its first cycle and its last it takes no lock and allocates nothing.

void LocalTracer::do_signalState(QvTraceRecorderStateEnum state) {
    switch (state) {
        case WAIT_STOP_EVENT: signals_ |= StartSignal; break;
        case PROCESS_DATA:
        case DATA_AVAILABLE: signals_ |= EndSignal; break;
        case RECORD_ABORTED:
        case RECORD_FAILURE: signals_ |= FailureSignal; break;
        default: break;
    }
}

void LocalTracer::cycle() {
    if (phase_ != Phase::Sampling) [[unlikely]] {
        if (!advance(Phase::Starting, Phase::Sampling)) return;
        leaveStateQueueing();
        report(CONFIG_APPLIED);
        report(WAIT_START_TRIGGER);
    }
    TraceApplyHelper& run = *run_;
    const uint8_t signals = signals_;
    if ((signals & (FailureSignal | EndSignal)) != 0) [[unlikely]] {
        // A forced start and stop can both fall between two cycles; the history still needs its time zero.
        if (!run.triggered()) run.trigger();
        return end((signals & FailureSignal) != 0 ? Phase::Aborted : Phase::Finished);
    }

    run.readClock();
    if (!run.triggered() && ((signals & StartSignal) != 0 || testTriggerEvents())) {
        run.trigger();
        report(WAIT_STOP_EVENT);
    }
    run.sample();
    if (run.complete()) end(Phase::Finished);
}

bool LocalTracer::testTriggerEvents() {
    return std::ranges::any_of(triggers_, [](StartTrigger& entry) {
        if (entry.trigger.condition <= 0) return false;
        const std::optional<double> value = CurrentValue(*entry.variable);
        return value && Evaluate(entry.trigger, *value);
    });
}

void LocalTracer::end(Phase outcome) {
    if (!advance(Phase::Sampling, outcome)) return;  // shutdownChild has taken over.
    const bool finished = outcome == Phase::Finished;
    suspendProgram();
    report(finished ? PROCESS_DATA : RECORD_ABORTED);
    triggerUnlock(finished ? TakeResult : 0, finished);
}

// The end

void LocalTracer::do_unlock(uint32_t value) {
    deleteProgram();
    if (value == TakeResult) report(Failed(takeTraceResult()) ? RECORD_FAILURE : DATA_AVAILABLE);
    run_.reset();
    advance(Phase::Aborted, Phase::Idle);
    release();
}

Status LocalTracer::takeTraceResult() {
    if (!run_) {
        LogTraceIssue(TRC_E_UNEXPECTED, "There are no recorded PV-values to process");
        return TRC_E_UNEXPECTED;
    }
    TraceConfig* const trace = owner();
    if (trace == nullptr) return TRC_E_IN_USE;
    if (run_->empty()) return TRC_E_NO_DATA;
    HeapPtr<Trace::SampleBlock> block = run_->toSampleBlock(*this);
    if (!block) return TRC_E_NO_MEMORY;
    trace->addSampleBlock(std::move(block));
    return TRC_OK;
}

void LocalTracer::cleanupTraceHelper(bool release) {
    deleteProgram();
    run_.reset();
    if (release) this->release();
}

void LocalTracer::shutdownChild(bool release) {
    // A program that has begun to end may be waiting for the trace mutex, which the caller holds. It is left to finish;
    // its do_unlock cleans up.
    if (advance(Phase::Starting, Phase::Idle) || advance(Phase::Sampling, Phase::Idle)) cleanupTraceHelper(release);
    IProvider::shutdownChild(release);
}
