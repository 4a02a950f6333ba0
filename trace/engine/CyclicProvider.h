// What the two providers share: a cyclic program that follows the recording, and the queue of state signals.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/task_class.h"
#include "trace/engine/TraceConfig.h"

class CyclicProvider : public TraceConfig::IProvider {
public:
    void signalState(IProvider* from, QvTraceRecorderStateEnum state) final;
    void enterStateQueueing() final { queueing_ = true; }
    void leaveStateQueueing() final;

protected:
    /// The value for do_unlock that asks for the recorded data to be taken; 0 only cleans up.
    static constexpr uint32_t TakeResult = 0xFEBD5AC5;

    using IProvider::IProvider;

    /// The cyclic program.
    virtual void cycle() = 0;
    /// Acts on the signal of another provider or of the owner. From any context.
    virtual void do_signalState(QvTraceRecorderStateEnum state) = 0;

    [[nodiscard]] bool createProgram(uint32_t taskClass, uint32_t position);
    /// For the program itself, once the recording has ended.
    void suspendProgram();
    /// Waits for a cycle in progress.
    void deleteProgram();

private:
    static void Processor(void* provider) { static_cast<CyclicProvider*>(provider)->cycle(); }
    bool keepBack(QvTraceRecorderStateEnum state);
    std::optional<QvTraceRecorderStateEnum> takeKeptBack();

    std::atomic<CypHandle> program_ = 0;
    std::atomic<bool> queueing_ = false;

    // Under the trace mutex. A repeated signal adds nothing, so one place for each state is enough, and cyclic code
    // queues without allocating.
    std::array<QvTraceRecorderStateEnum, 12> queue_{};
    size_t queued_ = 0;
};
