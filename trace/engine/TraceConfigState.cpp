// Activating a trace object, and making one state out of its providers' reports.
#include <algorithm>

#include "trace/engine/TraceConfig.h"
#include "trace/support/NoMemory.h"
#include "trace/support/System.h"

namespace {

bool IsTerminal(QvTraceRecorderStateEnum state) {
    return state == CONFIGURE_FAILED || state == RECORD_ABORTED || state == RECORD_FAILURE;
}

bool CanBeApplied(QvTraceRecorderStateEnum state) {
    return state == READY_TO_APPLY || state == DATA_AVAILABLE || state == RECORD_ABORTED;
}

bool TakesPart(const TraceConfig::IProvider* provider) {
    return provider != nullptr && provider->state() > READY_TO_APPLY;
}

bool IsFinalFailure(Status status) {
    return Failed(status) && status != TRC_PENDING;
}

}  // namespace

TraceConfig::Selection TraceConfig::providers() const {
    Selection present{};
    std::ranges::copy(providers_, present.begin());
    return present;
}

Status TraceConfig::activateTrace() {
    Selection selected = providers();
    for (IProvider*& provider : selected) {
        if (provider == nullptr || CanBeApplied(provider->state())) continue;
        if (provider->state() > NOT_CONFIGURED) return TRC_E_INVALID_STATE;
        provider = nullptr;
    }
    if (bridge_ != nullptr) {
        if (const Status veto{bridge_->onActivate()}; Failed(veto)) return veto;
    }
    removeAllSamples();

    for (IProvider* const provider : selected) {
        if (provider != nullptr) provider->enterStateQueueing();
    }
    const Status status = ApplyAll(selected);
    for (IProvider* const provider : providers()) {
        if (provider != nullptr) provider->leaveStateQueueing();
    }
    if (!Failed(status)) flags_ |= Activated;
    if (IsFinalFailure(status)) {
        // Nobody would ever stop a provider that has started for an activation that failed, and it would refuse the
        // next one.
        for (IProvider* const provider : selected) {
            if (TakesPart(provider) && !IsTerminal(provider->state())) provider->signalState(nullptr, RECORD_ABORTED);
        }
    }
    return status;
}

Status TraceConfig::ApplyAll(Selection selected) {
    Status result = TRC_E_NOTHING_TO_RECORD;
    Selection applying{};
    for (size_t slot = 0; slot < SlotCount; ++slot) {
        if (selected[slot] == nullptr) continue;
        // Those already applying are still waited for below.
        result = NoMemoryAsStatus([&] { return selected[slot]->applyConfig(); });
        if (result == TRC_PENDING) applying[slot] = selected[slot];
        if (IsFinalFailure(result)) break;
    }
    while (applying != Selection{}) {
        SleepUsecs(GetMinimumWaitIntervall());
        for (IProvider*& provider : applying) {
            if (provider == nullptr) continue;
            const Status answer = provider->checkTrace();
            if (answer != TRC_PENDING) provider = nullptr;
            if (!IsFinalFailure(result)) result = answer;
        }
    }
    return result;
}

Status TraceConfig::force(QvTraceRecorderStateEnum required, QvTraceRecorderStateEnum next) {
    if (!_isActivated() || state_ != required) return TRC_E_INVALID_STATE;
    updateState(nullptr, next);
    return TRC_OK;
}

void TraceConfig::updateState(IProvider* from, QvTraceRecorderStateEnum reported) {
    QvTraceRecorderStateEnum before{};
    QvTraceRecorderStateEnum after{};
    {
        const KX::Core::InterruptLock lock;  // Reports come from task classes that preempt each other.
        before = state_;
        if (reported == before || IsTerminal(before)) return;
        aggregate(from, reported);
        after = state_;
    }
    for (IProvider* const provider : providers()) {
        if (provider != nullptr && provider != from) provider->signalState(from, reported);
    }
    if (bridge_ != nullptr && after != before) bridge_->onStateChanged(after, reported);
}

void TraceConfig::aggregate(const IProvider* from, QvTraceRecorderStateEnum reported) {
    switch (reported) {
        case CONFIG_APPLIED:
        case WAIT_START_TRIGGER:
            // Reached only when the slowest provider has.
            for (const IProvider* const provider : providers()) {
                if (provider != from && TakesPart(provider)) reported = std::min(reported, provider->state());
            }
            [[fallthrough]];
        case READY_TO_APPLY:
        case CONFIG_PROCESSING: state_ = std::max(state_.load(), reported); break;
        case WAIT_STOP_EVENT:
            flags_ = (flags_ & Activated) | Started;
            state_ = WAIT_STOP_EVENT;
            break;
        case PROCESS_DATA:
        case DATA_AVAILABLE: aggregateEnd(reported); break;
        case CONFIGURE_FAILED:
        case RECORD_ABORTED:
        case RECORD_FAILURE:
            flags_ = (flags_ & Started) | Finished;
            state_ = reported;
            break;
        case DISABLED:
        case NOT_CONFIGURED: break;
    }
}

void TraceConfig::aggregateEnd(QvTraceRecorderStateEnum reported) {
    bool allData = reported == DATA_AVAILABLE;
    for (const IProvider* const provider : providers()) {
        if (!TakesPart(provider) || provider->state() == DATA_AVAILABLE) continue;
        if (provider->state() != PROCESS_DATA) return;
        allData = false;
    }
    flags_ = (flags_ & Activated) | Started | Finished | (allData ? HasData : 0);
    state_ = allData ? DATA_AVAILABLE : PROCESS_DATA;
}
