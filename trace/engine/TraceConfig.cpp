// The life and the configuration of a trace object.
#include "trace/engine/TraceConfig.h"

#include <new>

#include "trace/engine/DataPointName.h"
#include "trace/support/NoMemory.h"
#include "trace/support/System.h"

namespace {

/// The objects that an Ident may name. Under the interrupt lock, so that a PLC cycle never waits for the trace mutex.
TraceConfig* liveObjects = nullptr;

}  // namespace

void TraceReleaser::operator()(TraceConfig* trace) const {
    if (trace->releaseUnlessLast()) return;
    if (InCyclicContext()) {
        trace->triggerUnlock(0, false);
    } else {
        trace->release();
    }
}

TraceConfig* TraceConfig::CreateObject([[maybe_unused]] const char* name) {
    auto* const trace = new (std::nothrow) TraceConfig;
    if (trace == nullptr) return nullptr;
    trace->bridge_ = trace->tryCreateTraceBridge();
    trace->enlist();
    return trace;
}

TraceConfig::~TraceConfig() {
    delist();
    for (auto slot = providers_.rbegin(); slot != providers_.rend(); ++slot) {
        if (IProvider* const provider = slot->exchange(nullptr)) provider->shutdownChild(true);
    }
    FreeTraceBridge(bridge_);
}

void TraceConfig::enlist() {
    const KX::Core::InterruptLock lock;
    nextLive_ = liveObjects;
    liveObjects = this;
}

void TraceConfig::delist() {
    const KX::Core::InterruptLock lock;
    TraceConfig** link = &liveObjects;
    while (*link != this) link = &(*link)->nextLive_;
    *link = nextLive_;
}

TraceRef TraceConfig::FromIdent(uint32_t ident) {
    const KX::Core::InterruptLock lock;
    TraceConfig* trace = liveObjects;
    while (trace != nullptr && IdentOf(trace) != ident) trace = trace->nextLive_;
    if (trace == nullptr || trace->references_ == 0) return nullptr;
    trace->acquire();
    return TraceRef(trace);
}

int TraceConfig::release() {
    const int remaining = --references_;
    if (remaining == 0) {
        const TraceLock lock;  // Not while a provider delivers its result.
        delete this;
    }
    return remaining;
}

bool TraceConfig::releaseUnlessLast() {
    int seen = references_;
    while (seen > 1) {
        if (references_.compare_exchange_weak(seen, seen - 1)) return true;
    }
    return false;
}

void TraceConfig::forgetProvider(const IProvider& provider) {
    for (std::atomic<IProvider*>& slot : providers_) {
        if (slot == &provider) slot = nullptr;
    }
}

Status TraceConfig::determineProvider(IProvider*& out, const char* name) {
    out = nullptr;
    if (name == nullptr) return TRC_E_INVALID_ARG;
    if (!IsWellFormedName(name)) return TRC_E_INVALID_NAME;
    const bool korvex = HasPrefix(name, szKorvexPrefix);
    const bool dynamic = HasPrefix(name, szDynDDpPrefix) || HasPrefix(name, szDynTrkPrefix);
    if (name[0] == '*' && !korvex && !dynamic) return TRC_E_UNKNOWN_PREFIX;

    const TraceLock lock;  // Two callers must not both make the provider.
    std::atomic<IProvider*>& slot = providers_[korvex ? KorvexSlot : LocalSlot];
    if (slot == nullptr) slot = korvex ? IProvider::CreateKorvexTracer(*this) : IProvider::CreateLocalTracer(*this);
    out = slot;
    return out != nullptr ? TRC_OK : TRC_E_NO_MEMORY;
}

// A provider and its lists grow here, so these are where running out of memory becomes a status.

Status TraceConfig::addDataPoint(const char* name) {
    return NoMemoryAsStatus([&] {
        IProvider* provider = nullptr;
        Status status = determineProvider(provider, name);
        if (!Failed(status) && bridge_ != nullptr) status = Status{bridge_->onAddDataPoint(name)};
        return Failed(status) ? status : provider->addDataPoint(name);
    });
}

Status TraceConfig::addStartTrigger(const char* name, Trace::Trigger trigger) {
    return NoMemoryAsStatus([&] {
        IProvider* provider = nullptr;
        Status status = determineProvider(provider, name);
        if (!Failed(status) && bridge_ != nullptr) status = Status{bridge_->onAddStartTrigger(name, &trigger)};
        return Failed(status) ? status : provider->addStartTrigger(name, trigger);
    });
}

Status TraceConfig::removeDataPoint(const char* name) {
    return NoMemoryAsStatus([&] {
        IProvider* provider = nullptr;
        if (const Status status = determineProvider(provider, name); Failed(status)) return status;
        if (bridge_ != nullptr) bridge_->onRemoveDataPoint(name);
        return provider->removeDataPoint(name);
    });
}

Status TraceConfig::removeStartTrigger(const char* name, const Trace::Trigger& trigger) {
    return NoMemoryAsStatus([&] {
        IProvider* provider = nullptr;
        if (const Status status = determineProvider(provider, name); Failed(status)) return status;
        if (bridge_ != nullptr) bridge_->onRemoveStartTrigger(name, trigger);
        return provider->removeStartTrigger(name, trigger);
    });
}

Status TraceConfig::mayChange(QvTraceConfigParamEnum id, float value) {
    if (_isActivated()) return TRC_E_INVALID_STATE;
    return bridge_ != nullptr ? Status{bridge_->onSetConfigParam(id, value)} : TRC_OK;
}

Status TraceConfig::setConfigParam(QvTraceConfigParamEnum id, float value) {
    const Status status = mayChange(id, value);
    return Failed(status) ? status : parameters_.set(id, value);
}

bool TraceConfig::getConfigParam(QvTraceConfigParamEnum id, float& out) const {
    const std::optional<float> value = parameters_.get(id);
    out = value.value_or(out);
    return value.has_value();
}

Status TraceConfig::setRecordTiming(float total, float offset) {
    if (const Status status = mayChange(PARAM_TOTAL_RECORDING_TIME, total); Failed(status)) return status;
    if (!TraceParameters::IsValidTotal(total, offset)) return TRC_E_INVALID_ARG;
    if (const Status status = mayChange(PARAM_TRIGGER_OFFSET_TIME, offset); Failed(status)) return status;
    if (!TraceParameters::IsValidOffset(offset, total)) return TRC_E_INVALID_ARG;
    parameters_.setTiming(total, offset);
    return TRC_OK;
}

void TraceConfig::addSampleBlock(HeapPtr<Trace::SampleBlock> block) {
    const TraceLock lock;
    if (block) samples_.append(std::move(block));
}

void TraceConfig::removeAllSamples() {
    const TraceLock lock;
    samples_.clear();
}

int TraceConfig::IProvider::release() {
    const int remaining = --references_;
    if (remaining == 0) delete this;
    return remaining;
}

void TraceConfig::IProvider::shutdownChild(bool release) {
    if (owner_.exchange(nullptr) != nullptr && release) this->release();
}

void TraceConfig::IProvider::leaveOwner() {
    if (TraceConfig* const trace = owner_.exchange(nullptr)) trace->forgetProvider(*this);
}

void TraceConfig::IProvider::report(QvTraceRecorderStateEnum state) {
    state_ = state;
    TraceConfig* const trace = owner_;
    if (trace != nullptr && reported_.exchange(state) != state) trace->updateState(this, state);
}
