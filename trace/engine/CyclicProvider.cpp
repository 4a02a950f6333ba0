#include "trace/engine/CyclicProvider.h"

#include <algorithm>
#include <span>

void CyclicProvider::signalState(IProvider* from, QvTraceRecorderStateEnum state) {
    // Each provider records for its full time: another one's end does not end this one.
    if (from == this || (from != nullptr && (state == PROCESS_DATA || state == DATA_AVAILABLE))) return;
    if (!queueing_ || !keepBack(state)) do_signalState(state);
}

void CyclicProvider::leaveStateQueueing() {
    while (queueing_) {
        if (const auto state = takeKeptBack()) do_signalState(*state);
    }
}

/// False when queueing ended while the caller waited for the mutex.
bool CyclicProvider::keepBack(QvTraceRecorderStateEnum state) {
    const TraceLock lock;
    if (!queueing_) return false;
    if (std::ranges::count(std::span(queue_).first(queued_), state) == 0) queue_[queued_++] = state;
    return true;
}

/// The oldest signal. Ends queueing when there is none.
std::optional<QvTraceRecorderStateEnum> CyclicProvider::takeKeptBack() {
    const TraceLock lock;
    if (queued_ == 0) {
        queueing_ = false;
        return std::nullopt;
    }
    const QvTraceRecorderStateEnum oldest = queue_.front();
    std::shift_left(queue_.begin(), queue_.end(), 1);
    --queued_;
    return oldest;
}

bool CyclicProvider::createProgram(uint32_t taskClass, uint32_t position) {
    const TraceLock lock;  // A program that ends in its first cycle waits here for its handle.
    program_ = cypCreateDynamicProgEx(Processor, this, taskClass, position, nullptr);
    return program_ != 0;
}

void CyclicProvider::suspendProgram() {
    const TraceLock lock;
    if (const CypHandle program = program_) cypSuspend(program);
}

void CyclicProvider::deleteProgram() {
    if (const CypHandle program = program_.exchange(0)) cypDeleteDynamicProg(program);
}
