// The provider for process variables and dynamic data points, which it samples in a task class.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "trace/engine/CyclicProvider.h"
#include "trace/engine/ValueSource.h"
#include "trace/support/HashedString.h"

class LocalTracer final : public CyclicProvider {
public:
    class TraceApplyHelper;

    /// A variable that a data point or a start trigger has named.
    struct PV {
        HashedString name;
        ValueSource source;
        bool active = false;  ///< It is recorded.
    };

    explicit LocalTracer(TraceConfig& owner);
    ~LocalTracer() override;

    void do_unlock(uint32_t value) override;
    void shutdownChild(bool release) override;
    Status addDataPoint(const char* name) override;
    Status addStartTrigger(const char* name, const Trace::Trigger& trigger) override;
    Status applyConfig() override;
    Status checkTrace() const override;
    Status removeDataPoint(const char* name) override;
    Status removeStartTrigger(const char* name, const Trace::Trigger& trigger) override;

private:
    /// From Starting until do_unlock the recording holds a reference to the provider. Only in Idle may it be changed.
    enum class Phase {
        Idle,
        Starting,  ///< Applied; the cyclic program has not run yet.
        Sampling,
        Aborted,   ///< Waits for the unlock task, and is Idle again afterwards.
        Finished,  ///< For good: a provider delivers once.
    };

    enum Signal : uint8_t { StartSignal = 1, EndSignal = 2, FailureSignal = 4 };

    struct StartTrigger {
        const PV* variable;
        Trace::Trigger trigger;

        bool operator==(const StartTrigger& other) const;
    };

    PV* findVarEntry(const char* name) const;
    Status createVarEntry(const char* name, PV*& variable);
    std::unique_ptr<TraceApplyHelper> prepareRun(const TraceParameters& parameters, uint32_t taskClass) const;

    void cycle() override;
    void do_signalState(QvTraceRecorderStateEnum state) override;
    bool advance(Phase from, Phase to) { return phase_.compare_exchange_strong(from, to); }
    bool testTriggerEvents();
    void end(Phase outcome);

    Status takeTraceResult();
    void cleanupTraceHelper(bool release);

    std::vector<std::unique_ptr<PV>> variables_;  ///< In the order first named, which is that of a record's values.
    std::vector<StartTrigger> triggers_;
    std::unique_ptr<TraceApplyHelper> run_;  ///< The cyclic program's own until it has ended.
    std::atomic<Phase> phase_ = Phase::Idle;
    std::atomic<uint8_t> signals_ = 0;  ///< Set by any task, read by the cyclic program.
};
