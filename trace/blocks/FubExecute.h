// The execution protocol that all function blocks share.
//
// A job may run in another task while the block goes on being called. It writes its outputs first and the state
// EXEC_RESULT last, and the block reads nothing of it before it has seen that state; so neither needs a lock.
#pragma once

#include <cstdint>

#include "trace/blocks/BkgdProcessing.h"
#include "trace/engine/TraceConfig.h"
#include "trace/include/QvTrace.h"
#include "trace/support/NoMemory.h"

namespace FubExecute {

enum ExecState : uint16_t {
    EXEC_FRESH = 0,
    EXEC_BUSY = 0x4630,
    EXEC_RESULT = 0x4631,
    EXEC_IDLE = 0x4632,
    EXEC_HOLD = 0x4633,  ///< The result has been shown and stays until the start input falls.
};

/// As the start input: run the job at once, even in a cyclic context.
inline constexpr char Synchronous = 'i';

/// One call of a block. Returns the block's StatusID.
Status Exec(QvTraceExec1InternalType& internal, char execute, FubJob job, void* block, bool& done, bool& busy,
            bool& error);

ExecState StateOf(QvTraceExec1InternalType& internal);
void SetState(QvTraceExec1InternalType& internal, ExecState state);

/// The last step of a job.
void Finish(QvTraceExec1InternalType& internal, Status status);

/// Makes a job of a function that takes the instance and returns its status. A job that runs out of memory ends with
/// TRC_E_NO_MEMORY like any other failure.
template <typename Block, Status (*Work)(Block&)>
void Job(void* block, CypHandle /*programId*/) {
    Block& instance = *static_cast<Block*>(block);
    Finish(instance.Internal, NoMemoryAsStatus([&] { return Work(instance); }));
}

/// One call of a block with the usual inputs and outputs, whose job goes to the background task from a cyclic caller.
template <typename Block>
void Run(Block* instance, FubJob job) {
    if (instance == nullptr) return;
    Block& b = *instance;
    b.StatusID = Exec(b.Internal, b.Execute != 0 ? 1 : 0, job, instance, b.Done, b.Busy, b.Error);
}

/// The same for a job that is short and never waits.
template <typename Block>
void RunAtOnce(Block* instance, FubJob job) {
    if (instance == nullptr) return;
    Block& b = *instance;
    b.StatusID = Exec(b.Internal, b.Execute != 0 ? Synchronous : 0, job, instance, b.Done, b.Busy, b.Error);
}

/// The hidden member in which a block holds a reference to a trace object. Its job stores it, from another task.
class HeldObject {
public:
    explicit HeldObject(void*& member) : member_(member) {}

    TraceConfig* get() const { return static_cast<TraceConfig*>(member_.load()); }

    /// Takes over the caller's reference.
    void hold(TraceConfig* trace) const { member_ = trace; }

    /// Gives the reference up, if there is one.
    void letGo() const {
        if (auto* const trace = static_cast<TraceConfig*>(member_.exchange(nullptr))) trace->triggerUnlock(0, false);
    }

private:
    std::atomic_ref<void*> member_;
};

/// For a block whose job makes a trace object, after Run: shows the object for as long as Execute stays TRUE.
template <typename Block>
void PublishAndHold(Block& instance) {
    const HeldObject held(instance.Held);
    const TraceConfig* const trace = held.get();
    instance.Busy = instance.Busy || trace != nullptr;
    instance.Done = instance.Execute != 0 && trace != nullptr;
    instance.Ident = instance.Done ? TraceConfig::IdentOf(trace) : 0;
    if (instance.Execute == 0) held.letGo();
}

}  // namespace FubExecute
