// The methods of "NewTraceConfig" that edit its configuration and run its recording.
#include <algorithm>
#include <mutex>
#include <tuple>
#include <utility>

#include "trace/config/ConfigElement.h"
#include "trace/engine/DataPointName.h"
#include "trace/qval/QvalTrace2.h"
#include "trace/qval/TraceHdaRecs.h"
#include "trace/support/Logbook.h"

namespace QvTrace2 {
namespace {

using Config = QvalTraceConfig;

bool _IsEqualVarName(const std::string& stored, const char* text) {
    return !stored.empty() && text != nullptr && ViewOf(WithoutGlobalScope(stored.c_str())) == WithoutGlobalScope(text);
}

void _LogSimpleDpIssue(Status status, const char* functionName, const char* text) {
    if (Failed(status)) {
        LogTraceIssue(status, "%s('%s') failed (see EventID).", functionName, text);
    } else {
        LogTraceIssue(status, {LogArgument::Text(text)});
    }
}

constexpr auto& _LogSimpleTrIssue = _LogSimpleDpIssue;

Status Refuse(Status status, LogArgument argument) {
    LogTraceIssue(status, {argument});
    return status;
}

Status RefuseWithNumber(Status status, uint32_t number) {
    return Refuse(status, LogArgument::Unsigned(number));
}

/// The arguments of the two methods for start triggers.
enum TriggerArgument { Condition, DataPoint, Threshold, Window };

Config::StartTrigger TriggerOf(QvalArguments arguments) {
    return {.condition = arguments.number<QvTraceTriggerConditionEnum>(Condition),
            .threshold = arguments.number<double>(Threshold),
            .window = arguments.number<double>(Window),
            .dataPoint = std::string(ViewOf(arguments.text(DataPoint)))};
}

/// `passedName` is the pointer that the name came from.
Status CheckTrigger(const Config::StartTrigger& trigger, const char* passedName) {
    if (!trigger.inUse()) return Refuse(TRC_E_INVALID_TRIGGER_DP, LogArgument::Inline(passedName));
    if (trigger.condition <= 0) return RefuseWithNumber(TRC_E_INVALID_CONDITION, trigger.condition);
    return TRC_OK;
}

}  // namespace

// Data points

std::span<std::string> QvalImpl::usedDataPoints() {
    return {config_.dataPoints.begin(), std::ranges::find_if(config_.dataPoints, &std::string::empty)};
}

Status QvalImpl::addDataPoint(QvalArguments arguments) {
    const std::span<std::string> used = usedDataPoints();
    const char* const dataPoint = arguments.text(0);
    if (used.size() == Config::MaxDataPoints) return RefuseWithNumber(TRC_E_TOO_MANY_DP, Config::MaxDataPoints);
    if (IsEmpty(dataPoint)) return Refuse(TRC_E_INVALID_DP_ARG, LogArgument::Inline(dataPoint));

    const Status status = blocks_.addDataPoint(dataPoint);
    Status report = status;
    if (!Failed(status)) {
        const bool listed = std::ranges::any_of(used, [&](auto& each) { return _IsEqualVarName(each, dataPoint); });
        if (!listed) config_.dataPoints[used.size()] = dataPoint;
        report = listed ? TRC_I_DP_LISTED : TRC_I_DP_ADDED;
    }
    _LogSimpleDpIssue(report, "AddDataPoint", dataPoint);
    return status;
}

Status QvalImpl::removeDataPoint(QvalArguments arguments) {
    const std::span<std::string> used = usedDataPoints();
    const char* const dataPoint = arguments.text(0);
    if (used.empty()) return RefuseWithNumber(TRC_E_NO_DP, Config::MaxDataPoints);
    if (IsEmpty(dataPoint)) return Refuse(TRC_E_INVALID_DP_ARG, LogArgument::Inline(dataPoint));

    const TraceRef trace = blocks_.trace();
    const Status status = trace ? trace->removeDataPoint(dataPoint) : TRC_E_INVALID_IDENT;
    // Whatever the trace object says: a stored name that it never accepted has to be removable too.
    const auto matches = [&](const std::string& each) { return _IsEqualVarName(each, dataPoint); };
    std::fill(std::remove_if(used.begin(), used.end(), matches), used.end(), std::string());
    _LogSimpleDpIssue(Failed(status) ? status : TRC_I_DP_REMOVED, "RemoveDataPoint", dataPoint);
    return status;
}

// Start triggers

Status QvalImpl::setStartTrigger(QvalArguments arguments) {
    const auto slot = std::ranges::find_if_not(config_.startTriggers, &StartTrigger::inUse);
    if (slot == config_.startTriggers.end()) return RefuseWithNumber(TRC_E_TOO_MANY_TRIGGERS, Config::MaxStartTriggers);
    const StartTrigger trigger = TriggerOf(arguments);
    if (const Status status = CheckTrigger(trigger, arguments.text(DataPoint)); Failed(status)) return status;

    const Status status = blocks_.setStartTrigger(trigger);
    if (status == TRC_OK) *slot = trigger;
    const Status success = status == TRC_OK ? TRC_I_TRIGGER_SET : TRC_I_TRIGGER_LISTED;
    _LogSimpleTrIssue(Failed(status) ? status : success, "SetStartTrigger", trigger.dataPoint.c_str());
    return status;
}

Status QvalImpl::removeStartTrigger(QvalArguments arguments) {
    return removeTrigger(TriggerOf(arguments), arguments.text(DataPoint));
}

Status QvalImpl::removeTrigger(StartTrigger trigger, const char* passedName) {
    auto& [first, second] = config_.startTriggers;
    if (!first.inUse() && !second.inUse()) return RefuseWithNumber(TRC_E_NO_TRIGGER, Config::MaxStartTriggers);
    if (const Status status = CheckTrigger(trigger, passedName); Failed(status)) return status;

    const char* const dataPoint = trigger.dataPoint.c_str();
    const TraceRef trace = blocks_.trace();
    const Trace::Trigger wanted{trigger.condition, trigger.threshold, trigger.window, 0};
    const Status status = trace ? trace->removeStartTrigger(dataPoint, wanted) : TRC_E_INVALID_IDENT;

    const auto matches = [&](const StartTrigger& slot) {
        return slot.condition == trigger.condition && slot.threshold == trigger.threshold &&
               _IsEqualVarName(slot.dataPoint, dataPoint);
    };
    if (matches(second)) second = {};
    if (matches(first)) first = std::exchange(second, {});
    _LogSimpleTrIssue(Failed(status) ? status : TRC_I_TRIGGER_REMOVED, "RemoveStartTrigger", dataPoint);
    return status;
}

// Running

Status QvalImpl::activate(QvalArguments /*none*/) {
    blocks_.refresh();
    if (!blocks_.hasTrace()) {
        LogTraceIssue(TRC_E_INVALID_STATE, "%s: %s", "Activate", "currently not possible");
        return TRC_E_INVALID_STATE;
    }
    if (blocks_.recorder().Active) {
        LogTraceIssue(TRC_I_ALREADY_DONE, "%s: %s", "Activate", "already done");
        return TRC_I_ALREADY_DONE;
    }
    const Status status = blocks_.enable();
    if (!Failed(status)) QvHdaRecs::ExchangeTraceObject(blocks_.trace().get());
    LogOutcome("Activate", status);
    return status;
}

Status QvalImpl::reset(QvalArguments /*none*/) {
    if (exporting_) {
        LogTraceIssue(TRC_E_INVALID_STATE, "Reset: currently not possible");
        return TRC_E_INVALID_STATE;
    }
    // A finished recording stays readable. Any other has to lose every holder, or it would go on.
    if (const TraceRef trace = blocks_.trace(); !trace || !trace->_isTraceFinished()) {
        QvHdaRecs::ExchangeTraceObject(nullptr);
    }
    blocks_.reset();
    config_ = Config::Stored();
    setConfiguration();
    return TRC_OK;
}

void QvalImpl::LogOutcome(const char* method, Status status) {
    if (Failed(status)) {
        LogTraceIssue(status, "%s: %s.", method, "failed (see EventID)");
    } else {
        LogTraceIssue(TRC_I_SUCCEEDED, "%s: %s.", method, "succeeded");
    }
}

// Loading

Status QvalImpl::applyTaskClass() {
    auto number = static_cast<float>(config_.taskClass);
    const Status status = blocks_.setConfigParameter(PARAM_PV_TASK_CLASS, number);
    config_.taskClass = QvTraceTaskClassEnum{static_cast<int32_t>(number)};
    return status;
}

void QvalImpl::setConfiguration() {
    std::ignore = blocks_.setConfigParameter(PARAM_DRIVE_SAMPLE_TIME, config_.korvexSampleTime);
    std::ignore = applyTaskClass();
    std::ignore = blocks_.setConfigParameter(PARAM_TOTAL_RECORDING_TIME, config_.totalRecordingTime);
    std::ignore = blocks_.setConfigParameter(PARAM_TRIGGER_OFFSET_TIME, config_.triggerOffsetTime);
    std::ignore = blocks_.setConfigParameter(PARAM_PV_SAMPLE_TIME, config_.plcSampleTime);

    // A data point that is refused stays in the list; a start trigger does not.
    for (const std::string& dataPoint : usedDataPoints()) std::ignore = blocks_.addDataPoint(dataPoint.c_str());
    for (StartTrigger& trigger : config_.startTriggers) {
        if (trigger.inUse() && blocks_.setStartTrigger(trigger) != TRC_OK) trigger = {};
    }
}

int32_t QvalImpl::ytnotConfigLoad(const YtNotification* info, void* object) {
    constexpr int32_t AnotherElement = 1;
    const char* const loaded = ytnotInfoGetSysEFQName(info);
    if (loaded == nullptr) return 0;
    if (!EqualsIgnoringCase(loaded, std::string(TraceElementPath) + '/' + Config::ElementName)) return AnotherElement;
    auto& self = *static_cast<QvalImpl*>(object);
    const std::lock_guard lock(self.lock_);
    return self.reset({0, nullptr});
}

}  // namespace QvTrace2
