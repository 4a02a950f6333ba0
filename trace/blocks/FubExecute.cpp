#include "trace/blocks/FubExecute.h"

#include <atomic>

namespace FubExecute {
namespace {

/// What one call shows.
struct Outputs {
    Status status = TRC_OK;
    bool done = false;
    bool busy = false;
    bool error = false;
};

constexpr Outputs Running{.busy = true};

/// The count starts from its own address, so that idents differ from one load of the library to the next.
uint16_t NextJobIdent() {
    constexpr uint32_t First = 9;
    constexpr uint32_t Step = 8;
    constexpr uint32_t Count = 8190;
    static std::atomic<uint32_t> nCounter;
    return static_cast<uint16_t>(First + Step * ((reinterpret_cast<uintptr_t>(&nCounter) + ++nCounter) % Count));
}

Outputs ShowResult(QvTraceExec1InternalType& internal, char execute) {
    SetState(internal, execute != 0 ? EXEC_HOLD : EXEC_IDLE);
    return {.status = internal.Status, .done = !Failed(internal.Status), .error = Failed(internal.Status)};
}

Outputs Start(QvTraceExec1InternalType& internal, char execute, FubJob job, void* block) {
    internal.JobIdent = NextJobIdent();
    SetState(internal, EXEC_BUSY);
    if (execute == Synchronous) {
        job(block, 0);
        if (StateOf(internal) != EXEC_RESULT) Finish(internal, TRC_E_FUB_STATE);
    } else if (const Status refusal = TriggerFubProcessing(job, block); Failed(refusal)) {
        Finish(internal, refusal);
    }
    return StateOf(internal) == EXEC_RESULT ? ShowResult(internal, execute) : Running;
}

Outputs Step(QvTraceExec1InternalType& internal, char execute, FubJob job, void* block) {
    const ExecState state = StateOf(internal);
    if (state == EXEC_BUSY) return Running;
    if (state == EXEC_RESULT || (state == EXEC_HOLD && execute != 0)) return ShowResult(internal, execute);

    const bool ready = state == EXEC_IDLE || (state == EXEC_FRESH && internal.JobIdent == 0);
    if (execute != 0 && ready) return Start(internal, execute, job, block);
    internal.JobIdent = 0;
    if (execute != 0) return {.status = TRC_E_FUB_STATE};
    SetState(internal, EXEC_IDLE);
    return {};
}

}  // namespace

ExecState StateOf(QvTraceExec1InternalType& internal) {
    return ExecState{std::atomic_ref(internal.State).load()};
}

void SetState(QvTraceExec1InternalType& internal, ExecState state) {
    std::atomic_ref(internal.State).store(state);
}

void Finish(QvTraceExec1InternalType& internal, Status status) {
    internal.Status = status;
    SetState(internal, EXEC_RESULT);
}

Status Exec(QvTraceExec1InternalType& internal, char execute, FubJob job, void* block, bool& done, bool& busy,
            bool& error) {
    const Outputs outputs = Step(internal, execute, job, block);
    done = outputs.done;
    busy = outputs.busy;
    error = outputs.error;
    return outputs.status;
}

}  // namespace FubExecute
