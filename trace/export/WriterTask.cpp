#include "trace/export/WriterTask.h"

#include <atomic>
#include <memory>
#include <tuple>

#include "trace/engine/TraceSrvcs.h"
#include "trace/support/NoMemory.h"
#include "trace/support/System.h"

namespace {

constexpr uint32_t WriterPriority = 60;

std::atomic<uint32_t> writerCount;
std::atomic<bool> cancelled;

/// A task that ended by itself would still run the library's code after telling that it is done. So this object deletes
/// it: the unlock task has that done when the work is finished, and the tracker at unload when it never is.
class Writer final : public ITraceSrvc {
public:
    Writer(WriterBody body, void* argument, RtkIdent started) : body_(body), argument_(argument), started_(started) {
        ++writerCount;
    }

    ~Writer() override {
        if (task_ != 0) RtkDeleteTask(task_);
        --writerCount;
    }

    bool isClassOrDerived(uint32_t classId) const override { return classId == 0; }
    void do_unlock(uint32_t /*value*/) override { delete this; }

    /// The object may be gone when this returns true.
    bool start() { return RtkCreateTask(nullptr, WriterPriority, TaskStackSize, 0, 0, Run, this, &task_) == RTK_OK; }

private:
    static void Run(void* writer) {
        auto& self = *static_cast<Writer*>(writer);
        self.body_(self.argument_, self.started_);
        self.triggerUnlock(0, true);
        AwaitDeletion();
    }

    WriterBody body_;
    void* argument_;
    RtkIdent started_;
    RtkIdent task_ = 0;
};

}  // namespace

Status StartWriterTask(WriterBody body, void* argument) {
    RtkIdent started = 0;
    if (RtkCreateSemaphoreEx(nullptr, 0, 1, &started) != RTK_OK) return TRC_E_UNEXPECTED;
    // Joining the tracker may need memory as well as the object itself; either is given back when it fails.
    const Status status = NoMemoryAsStatus([&] {
        auto writer = std::make_unique<Writer>(body, argument, started);
        if (!writer->start()) return TRC_E_UNEXPECTED;
        std::ignore = writer.release();  // The task owns it now.
        RtkAcquireSemaphore(started, RTK_WAIT_FOREVER);
        return TRC_OK;
    });
    RtkDeleteSemaphore(started);
    return status;
}

void StopWriterTasks() {
    cancelled = true;
    WaitAWhileFor([] { return writerCount == 0; });
    cancelled = writerCount != 0;
}

bool IsExportCancelled() {
    return cancelled;
}
