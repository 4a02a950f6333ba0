// Starting, following and ending a drive trace.
#include <array>
#include <cstdio>
#include <tuple>

#include "trace/engine/KorvexTracer.h"
#include "trace/engine/KrxDrvWrapper.h"
#include "trace/support/EpochClock.h"
#include "trace/support/Logbook.h"
#include "trace/support/NoMemory.h"
#include "trace/support/System.h"

namespace {

constexpr uint32_t ProgramPosition = 250;

/// An older driver knows no abort, and its stop drops the samples.
bool DriverCanAbort() {
    return GetKrxDrvVersion() > 0;
}

void LogDriveError(const KRXDRV_PAR_TRACE_STATUS& status) {
    std::array<char, sizeof "; ParID: 65535"> parameter{};
    const uint16_t parId = status.error_par_id;
    const uint32_t info = status.error_info;
    if (parId != 0) std::snprintf(parameter.data(), parameter.size(), "; ParID: %u", parId);
    LogTraceIssue(WithCode(TRC_E_DRIVE_BASE, status.error_number),
                  {LogArgument::Text(parameter.data()), LogArgument::Unsigned(info)});
}

}  // namespace

KorvexTracer::~KorvexTracer() {
    leaveOwner();
    tracing_ = false;
    cleanupTraceHelper(false);
    // The driver writes into the request until it has ended the trace.
    WaitAWhileFor([this] { return request_.status.state != KRXDRV_TRACE_RUNNING; });
}

Status KorvexTracer::applyConfig() {
    if (!driverBound_ || busy()) return TRC_E_IN_USE;
    if (dataPoints_.empty() || owner() == nullptr) return TRC_E_NOTHING_TO_RECORD;
    const std::optional<float> totalTime = owner()->parameters().get(PARAM_TOTAL_RECORDING_TIME);
    if (!totalTime) return TRC_E_NOTHING_TO_RECORD;

    fillRequest(owner()->parameters(), *totalTime);
    if (const int32_t result = CallKrxDrvAction(KRXDRV_TRACE_START, request_); result != 0) {
        const Status status = result < 0 ? Status{result} : TRC_E_IN_USE;
        LogTraceIssue(status, "Applying KORVEX trace-configuration failed");
        return status;
    }
    acquire();
    triggerMoment_.reset();
    tracing_ = true;

    Status status = TRC_E_UNEXPECTED;
    if (const KrxDrvTraceState state = lookAtDriver(); state != KRXDRV_TRACE_RUNNING) {
        status = end(state);
    } else {
        followProgress();
        if (createProgram(TC_FIRST, ProgramPosition)) return TRC_PENDING;
        LogTraceIssue(status, "Starting KORVEX trace-processing failed");
    }
    if (Failed(status)) cleanupTraceHelper(true);
    return status;
}

Status KorvexTracer::checkTrace() const {
    switch (request_.status.state) {
        case KRXDRV_TRACE_RUNNING: return request_.status.setup == KRXDRV_TRACE_SETTING_UP ? TRC_PENDING : TRC_OK;
        case KRXDRV_TRACE_FINISHED: return TRC_OK;
        case KRXDRV_TRACE_ERROR: LogDriveError(request_.status); break;
        case KRXDRV_TRACE_STOPPED:
        case KRXDRV_TRACE_ABORTED: break;
    }
    return TRC_E_UNEXPECTED;
}

void KorvexTracer::cycle() {
    if (const KrxDrvTraceState state = lookAtDriver(); state == KRXDRV_TRACE_RUNNING) {
        followProgress();
    } else {
        std::ignore = end(state);
    }
}

KrxDrvTraceState KorvexTracer::lookAtDriver() {
    const KrxDrvTraceState state = request_.status.state;
    // The samples' times are worked out from this moment, so a result without a trigger needs one too.
    if (!triggerMoment_ && (request_.status.triggered != 0 || state == KRXDRV_TRACE_FINISHED)) {
        DriveTrace::Moment now{};
        now.epochTime = GetCurrentEpochTicks(&now.siosTime);
        triggerMoment_ = now;
    }
    return state;
}

void KorvexTracer::followProgress() {
    const auto raiseTo = [this](QvTraceRecorderStateEnum next) {
        if (state() < next) report(next);
    };
    if (request_.status.triggered != 0) {
        raiseTo(WAIT_STOP_EVENT);
    } else if (request_.status.setup == KRXDRV_TRACE_SETTING_UP) {
        return raiseTo(CONFIG_PROCESSING);
    } else {
        raiseTo(state() < CONFIG_APPLIED ? CONFIG_APPLIED : WAIT_START_TRIGGER);
    }
    leaveStateQueueing();  // The drives are set up and can take a start or a stop.
}

/// Hands the rest to do_unlock. Returns what an activation that ends in this way answers.
Status KorvexTracer::end(KrxDrvTraceState outcome) {
    const bool finished = outcome == KRXDRV_TRACE_FINISHED;
    Status status = TRC_E_NO_DATA;
    if (finished) {
        status = TRC_OK;
        delivered_ = true;
        report(PROCESS_DATA);
    } else if (outcome == KRXDRV_TRACE_ABORTED) {
        report(RECORD_ABORTED);
    } else if (outcome != KRXDRV_TRACE_STOPPED) {
        report(RECORD_FAILURE);
        status = checkTrace();
    }
    suspendProgram();
    triggerUnlock(finished ? TakeResult : 0, finished);
    return status;
}

void KorvexTracer::do_signalState(QvTraceRecorderStateEnum state) {
    if (!tracing_) return;
    if (state == WAIT_STOP_EVENT && request_.status.triggered == 0) {
        CallKrxDrvAction(KRXDRV_TRACE_TRIGGER, request_);
    } else if (state == PROCESS_DATA && DriverCanAbort()) {
        CallKrxDrvAction(KRXDRV_TRACE_STOP, request_);
    } else if (state == RECORD_ABORTED || state == RECORD_FAILURE) {
        abortDriveTrace();
    }
}

void KorvexTracer::abortDriveTrace() {
    if (!tracing_ && request_.status.state != KRXDRV_TRACE_RUNNING) return;
    CallKrxDrvAction(DriverCanAbort() ? KRXDRV_TRACE_ABORT : KRXDRV_TRACE_STOP, request_);
}

void KorvexTracer::do_unlock(uint32_t value) {
    deleteProgram();
    if (value == TakeResult) {
        // Naming what the drives recorded may need memory.
        const Status taken = NoMemoryAsStatus([&] { return takeTraceResult(); });
        report(Failed(taken) ? RECORD_FAILURE : DATA_AVAILABLE);
    }
    tracing_ = false;
    release();
}

void KorvexTracer::cleanupTraceHelper(bool release) {
    deleteProgram();
    abortDriveTrace();
    request_.trigger_count = 0;
    request_.data_point_count = 0;
    triggers_.clear();
    dataPoints_.clear();
    if (release && tracing_.exchange(false)) this->release();
}

void KorvexTracer::shutdownChild(bool release) {
    abortDriveTrace();  // The cyclic program sees the end and gives the trace's reference up.
    IProvider::shutdownChild(release);
}
