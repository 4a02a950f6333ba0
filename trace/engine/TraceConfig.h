// The trace object: the configuration of one recording, its providers, its state and its samples.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "trace/engine/SampleList.h"
#include "trace/engine/TraceParameters.h"
#include "trace/engine/TraceSrvcs.h"
#include "trace/include/QvTraceBridge.h"
#include "trace/support/Status.h"

class TraceConfig;

/// Gives a reference back. In a cyclic context the last one goes to the unlock task.
struct TraceReleaser {
    void operator()(TraceConfig* trace) const;
};

/// Owns one reference to a trace object.
using TraceRef = std::unique_ptr<TraceConfig, TraceReleaser>;

class TraceConfig final : public ITraceSrvc, public ITraceBridge::Connector {
public:
    class IProvider;

    static constexpr uint32_t ClassId = 0x193F0446;
    static constexpr std::string_view szKorvexPrefix = "*KRX:";
    static constexpr std::string_view szDynDDpPrefix = "*DDP:";
    static constexpr std::string_view szDynTrkPrefix = "*TRK:";

    /// A new object with one reference, the caller's; null when memory runs out. The name is not kept.
    static TraceConfig* CreateObject(const char* name = "TraceConfig");

    /// The live object of this Ident, or null. Nothing is read through any other value. Never waits.
    static TraceRef FromIdent(uint32_t ident);
    static uint32_t IdentOf(const void* trace) { return reinterpret_cast<uintptr_t>(trace); }

    bool isClassOrDerived(uint32_t classId) const override { return classId == 0 || classId == ClassId; }
    int acquire() override { return ++references_; }
    /// Not for a cyclic context.
    int release() override;

    // Data points and start triggers; not for a cyclic context. Each operation finds the name's provider, asks or tells
    // the bridge, and then hands over to the provider.

    Status addDataPoint(const char* name);
    Status removeDataPoint(const char* name);
    Status addStartTrigger(const char* name, Trace::Trigger trigger);
    Status removeStartTrigger(const char* name, const Trace::Trigger& trigger);

    /// Checks the name's syntax, and makes its provider on first use.
    Status determineProvider(IProvider*& out, const char* name);

    // Parameters; for any context.

    Status setConfigParam(QvTraceConfigParamEnum id, float value);
    /// False, and `out` unchanged, when the parameter is not set.
    bool getConfigParam(QvTraceConfigParamEnum id, float& out) const;
    const TraceParameters& parameters() const { return parameters_; }
    /// Sets both or neither.
    Status setRecordTiming(float total, float offset);
    void resetParameterList() { parameters_.reset(); }

    // Recording

    /// Drops the old samples and waits until every provider has applied the configuration. Not for a cyclic context.
    Status activateTrace();
    Status forceStart() { return force(WAIT_START_TRIGGER, WAIT_STOP_EVENT); }
    Status forceStop() { return force(WAIT_STOP_EVENT, PROCESS_DATA); }

    /// Takes a provider's report, or with a null `from` a force action, and passes it to the other providers.
    void updateState(IProvider* from, QvTraceRecorderStateEnum reported);

    QvTraceRecorderStateEnum _getState() const override { return state_; }
    int32_t getApiVersion() const override;
    bool _isActivated() const override { return (flags_ & Activated) != 0; }
    bool _wasTraceStarted() const override { return (flags_ & Started) != 0; }
    bool _isTraceFinished() const override { return (flags_ & Finished) != 0; }
    bool _hasTraceData() const override { return (flags_ & HasData) != 0; }

    // Samples

    void addSampleBlock(HeapPtr<Trace::SampleBlock> block);
    void removeAllSamples();
    /// The caller holds a reference for as long as the view exists.
    Trace::SampleView samples() const { return Trace::SampleView(samples_); }
    /// For a reader that makes its view in place.
    const Trace::SampleList& sampleList() const { return samples_; }

private:
    friend TraceReleaser;

    enum Flag : uint8_t { Activated = 1, Started = 2, Finished = 4, HasData = 8 };
    enum Slot : uint8_t { KorvexSlot, LocalSlot, SlotCount = 4 };
    using Selection = std::array<IProvider*, SlotCount>;

    TraceConfig() = default;
    ~TraceConfig() override;

    void enlist();
    void delist();
    bool releaseUnlessLast();
    void forgetProvider(const IProvider& provider);
    Selection providers() const;

    Status mayChange(QvTraceConfigParamEnum id, float value);
    static Status ApplyAll(Selection selected);
    Status force(QvTraceRecorderStateEnum required, QvTraceRecorderStateEnum next);
    void aggregate(const IProvider* from, QvTraceRecorderStateEnum reported);
    void aggregateEnd(QvTraceRecorderStateEnum reported);

    std::atomic<int> references_ = 1;
    std::atomic<QvTraceRecorderStateEnum> state_ = NOT_CONFIGURED;  ///< Written by updateState, from any task.
    std::atomic<uint8_t> flags_ = 0;
    TraceParameters parameters_;
    std::array<std::atomic<IProvider*>, SlotCount> providers_{};  ///< Read by the providers' cyclic programs.
    Trace::SampleList samples_;
    ITraceBridge* bridge_ = nullptr;
    TraceConfig* nextLive_ = nullptr;
};

/// One source of samples of a trace object. Its owner holds one reference, and a running recording another.
class TraceConfig::IProvider : public ITraceSrvc {
public:
    static constexpr uint32_t ClassId = 0x5E26084E;

    /// Null when memory runs out.
    static IProvider* CreateLocalTracer(TraceConfig& owner);
    static IProvider* CreateKorvexTracer(TraceConfig& owner);

    bool isClassOrDerived(uint32_t classId) const override { return classId == 0 || classId == ClassId; }
    int acquire() override { return ++references_; }
    int release() override;

    /// The owner is going: detach from it and, with `release`, give its reference up.
    virtual void shutdownChild(bool release);
    /// Another provider has reported this state; with a null `from`, the owner forces it. From any context.
    virtual void signalState(IProvider* from, QvTraceRecorderStateEnum state) = 0;

    virtual Status addDataPoint(const char* name) = 0;
    virtual Status addStartTrigger(const char* name, const Trace::Trigger& trigger) = 0;
    /// Starts the recording. After TRC_PENDING, checkTrace tells when that is done.
    virtual Status applyConfig() = 0;
    virtual Status checkTrace() const = 0;
    virtual Status removeDataPoint(const char* name) = 0;
    virtual Status removeStartTrigger(const char* name, const Trace::Trigger& trigger) = 0;

    /// In between, signals are kept back, so that a provider that is still applying loses none.
    virtual void enterStateQueueing() = 0;
    virtual void leaveStateQueueing() = 0;

    QvTraceRecorderStateEnum state() const { return state_; }

protected:
    explicit IProvider(TraceConfig& owner) : owner_(&owner) {}

    /// Null once detached. A trace object is destroyed with the trace mutex held, so it stays for a holder of that.
    TraceConfig* owner() const { return owner_; }

    /// Sets the state, and tells the owner unless it knows already.
    void report(QvTraceRecorderStateEnum state);
    void setStateSilently(QvTraceRecorderStateEnum state) { state_ = state; }

    /// The first step of a destructor: at unload a provider goes before its owner.
    void leaveOwner();

private:
    std::atomic<TraceConfig*> owner_;
    std::atomic<int> references_ = 1;
    // Written in turn by the configuring task, the cyclic program and the unlock task.
    std::atomic<QvTraceRecorderStateEnum> state_ = NOT_CONFIGURED;
    std::atomic<QvTraceRecorderStateEnum> reported_ = NOT_CONFIGURED;
};
