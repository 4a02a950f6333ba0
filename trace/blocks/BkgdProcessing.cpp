#include "trace/blocks/BkgdProcessing.h"

#include <atomic>

#include "trace/blocks/ComponentObjects.h"
#include "trace/engine/TraceSrvcs.h"
#include "trace/support/System.h"

namespace {

constexpr const char* TaskName = "QvTraceSys1";
constexpr const char* FifoName = "QvTraceSys1Q";
constexpr uint32_t FifoMessages = 32;
constexpr uint32_t ServingPriority = 80;

struct JobMessage {
    FubJob job;
    void* block;
    CypHandle programId;
};
static_assert(sizeof(JobMessage) == 12);

struct Processor {
    RtkIdent task = 0;  ///< Through TaskOf only. Whoever clears it ends the task.
    std::atomic<RtkIdent> fifo = 0;
    /// The jobs that are queued or running, and the task's own start-up. At 0 the task can be deleted without harm.
    std::atomic<uint32_t> unfinished = 0;
    std::atomic<CypHandle> served = 0;  ///< The program whose job is running. Whoever clears it detaches it.
} TraceProcessor;

std::atomic_ref<RtkIdent> TaskOf(Processor& processor) {
    return std::atomic_ref(processor.task);
}

void CreateFifo(Processor& processor) {
    RtkIdent fifo = 0;
    if (RtkCreateFifo(FifoName, FifoMessages * sizeof(JobMessage), 0, &fifo) == RTK_OK) processor.fifo = fifo;
}

/// The task starts a little below the loader, so that its start-up does not hold up the system's.
uint32_t StartPriority() {
    constexpr uint32_t Fallback = 10;
    constexpr uint32_t LowestCaller = 19;
    constexpr uint32_t HighestCaller = 254;
    constexpr uint32_t Step = 4;
    uint32_t caller = Fallback;
    RtkGetTaskPriority(RTK_CURRENT_TASK, &caller);
    return caller < LowestCaller || caller > HighestCaller ? Fallback : caller / Step * Step - Step;
}

void DetachServed(Processor& processor) {
    if (const CypHandle program = processor.served.exchange(0)) cypDetach(program);
}

[[noreturn]] void Serve(Processor& processor) {
    for (;;) {
        JobMessage message{};
        if (RtkReadFifo(processor.fifo, &message, sizeof message, RTK_WAIT_FOREVER) != RTK_OK) {
            SleepUsecs(0);
            continue;
        }
        processor.served = message.programId;
        message.job(message.block, message.programId);
        DetachServed(processor);
        --processor.unfinished;
    }
}

void _BkgndProcessor(void* argument) {
    auto& processor = *static_cast<Processor*>(argument);
    if (processor.fifo == 0) CreateFifo(processor);
    const bool canServe = processor.fifo != 0;
    if (canServe) _SetupQvalInstance();
    RtkSetTaskPriority(RTK_CURRENT_TASK, ServingPriority);
    --processor.unfinished;
    if (canServe) Serve(processor);
    if (TaskOf(processor).exchange(0) == 0) AwaitDeletion();
}

void _CleanupBkgdProcessor(Processor& processor) {
    if (const RtkIdent task = TaskOf(processor).exchange(0)) {
        WaitAWhileFor([&] { return processor.unfinished == 0; });
        RtkDeleteTask(task);
        DetachServed(processor);
    }
    _RemoveQvalInstance();  // Not before: a task that is just starting would register the objects again.
    if (const RtkIdent fifo = processor.fifo.exchange(0)) {
        // Jobs are left only if the task was stuck.
        JobMessage message{};
        while (RtkReadFifo(fifo, &message, sizeof message, RTK_NO_WAIT) == RTK_OK) cypDetach(message.programId);
        RtkDeleteFifo(fifo);
    }
}

Status Enqueue(Processor& processor, FubJob job, void* block) {
    const RtkIdent fifo = processor.fifo;
    if (TaskOf(processor) == 0 || fifo == 0) return TRC_E_WRONG_STATE;
    const JobMessage message{job, block, TcGetCurrentProgramId()};
    cypAttach(message.programId);
    const RtkStatus status = RtkWriteFifo(fifo, &message, sizeof message, RTK_NO_WAIT);
    if (status == RTK_OK) return TRC_OK;
    cypDetach(message.programId);
    return OsFailure(status);
}

}  // namespace

RtkStatus InitializeBkgdProcessing() {
    CreateFifo(TraceProcessor);  // When this fails, the task tries again.
    TraceProcessor.unfinished = 1;
    RtkStatus status = RtkCreateTask(TaskName, StartPriority(), TaskStackSize, 0, 0, _BkgndProcessor, &TraceProcessor,
                                     &TraceProcessor.task);
    if (status == RTK_OK) status = SetupUnlockProcessor();
    if (status != RTK_OK) _CleanupBkgdProcessor(TraceProcessor);
    return status;
}

void ShutdownBkgdProcessing() {
    _CleanupBkgdProcessor(TraceProcessor);
}

Status TriggerFubProcessing(FubJob job, void* block) {
    if (!InCyclicContext()) {
        job(block, 0);
        return TRC_OK;
    }
    ++TraceProcessor.unfinished;
    const Status status = Enqueue(TraceProcessor, job, block);
    if (Failed(status)) --TraceProcessor.unfinished;
    return status;
}
