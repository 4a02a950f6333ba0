// Bad use ends the run with a message that names the task; nothing hangs.
#include <gmock/gmock.h>

#include "platform/clock.h"
#include "platform/error_log.h"
#include "platform/heap.h"
#include "sim/kernel/controller.h"
#include "tests/sim/kernel/failure.h"

namespace {

using namespace std::chrono_literals;
using test::FailsWith;

// Small offending functions are paired with a piece of the message they must provoke and run in a
// task or a cyclic program. Each case gets a controller of its own, because a failure sticks to
// the controller it happened in. The helpers ignore the statuses of the setup calls, since the
// misuse that follows is what ends the run.
RtkIdent new_section(const char* name) {
    RtkIdent section = 0;
    RtkCreateCriticalSection(name, &section);
    return section;
}

void wait_for_ever() {
    RtkReceiveTaskEvent(RTK_CURRENT_TASK, 1, RTK_WAIT_FOREVER, nullptr);
}

// Every round spends 100 us of virtual time, so a time limit is sure to be reached although the
// loop has no exit.
void spin() {
    for (;;) {
        RtkReadUsecCounter();
        sim::spend(100us);
    }
}

// The ident was valid once, so the second deletion can be reported as stale with the name of the
// section.
void delete_twice() {
    const RtkIdent section = new_section("Gone");
    RtkDeleteCriticalSection(section);
    RtkDeleteCriticalSection(section);
}

void signal_ended_task() {
    RtkIdent task = 0;
    // The new task is more urgent than its creator, so it has run and ended by the time its ident
    // is used.
    RtkCreateTask(
        "brief", 99, 4096, 0, 0, [](void*) {}, nullptr, &task);
    RtkSendTaskEvent(task, 1);
}

void free_twice() {
    void* block = tlsf_malloc(4);
    tlsf_free(block);
    tlsf_free(block);
}

// The block comes from an SM partition with a size of 8. Freeing it through tlsf_free picks the
// wrong heap, and SM_free with a size of 4 contradicts the allocation.
void* system_block() {
    void* block = nullptr;
    SM_malloc(SM_PARTITION_SYSTEM, 8, &block);
    return block;
}

void sleep_with_interrupts_disabled() {
    RtkDisableInterrupts();
    RtkSleepTaskUsec(10);
}

void spin_with_interrupts_disabled() {
    RtkDisableInterrupts();
    spin();
}

// At the highest priority no other task can cut in, so the failure is a different one from that of
// a plain spin.
void spin_above_all() {
    RtkSetTaskPriority(RTK_CURRENT_TASK, RTK_MAX_PRIORITY);
    spin();
}

// The action is a plain function pointer, so the lambdas in the tables must not capture anything.
// The message is matched as a substring.
struct Misuse {
    void (*action)();
    const char* message;
};

TEST(Misuse, InATask) {
    const Misuse cases[] = {
        {delete_twice, "stale ident of critical section \"Gone\""},
        {signal_ended_task, "stale task ident"},
        {[] { RtkDeleteFifo(new_section("Lock")); }, "as the ident of a FIFO"},
        {[] { RtkLeaveCriticalSection(new_section("Lock")); }, "which it does not hold"},
        {[] { RtkEnterCriticalSection(new_section("Lock")); }, "ends while it holds critical section \"Lock\""},
        {free_twice, "not allocated"},
        {[] { tlsf_free(system_block()); }, "wrong heap"},
        {[] { SM_free(SM_PARTITION_SYSTEM, system_block(), 4); }, "another partition or size"},
        {sleep_with_interrupts_disabled, "with interrupts disabled"},
        {spin_with_interrupts_disabled, "never enables interrupts"},
        {[] { RtkEnableInterrupts(0); }, "out of turn"},
        {[] { ER_fatal_error("no way on"); }, "fatal error: no way on"},
        {wait_for_ever, "deadlock"},
        {spin, "deadline passed"},
        {spin_above_all, "keeps the processor"},
    };
    for (const Misuse& misuse : cases) {
        SCOPED_TRACE(misuse.message);
        sim::Controller controller({.seed = 5});
        // The limit of 2 s is what ends the plain spin with a passed deadline.
        const auto run = [&] { controller.call(misuse.action, {.name = "culprit", .limit = 2s}); };
        EXPECT_THAT(run, FailsWith("task \"culprit\"", "seed 5", misuse.message));
        // A failed run cannot be resumed: going on with the same controller must throw the same
        // message again.
        EXPECT_THAT([&] { controller.run_for(1ms); }, FailsWith(misuse.message));
    }
}

TEST(Misuse, InACyclicProgram) {
    const Misuse cases[] = {
        {[] { RtkSleepTaskUsec(0); }, "in a cyclic context"},
        {wait_for_ever, "in a cyclic context"},
        {[] { cypDeleteDynamicProg(TcGetCurrentProgramId()); }, "in a cyclic context"},
        {[] { cypDetach(TcGetCurrentProgramId()); }, "not attached"},
        {[] { RtkEnterCriticalSection(new_section("Lock")); }, "returns while it holds"},
        {spin, "exceeds its maximum cycle time"},
    };
    for (const Misuse& misuse : cases) {
        SCOPED_TRACE(misuse.message);
        sim::Controller controller;
        // The action runs in task class 2, so the failure names that class's task and not a
        // culprit.
        EXPECT_THAT([&] { controller.call_in(2, misuse.action); }, FailsWith("task \"Cyclic#2\"", misuse.message));
    }
}

TEST(Misuse, ACycleOfLocksIsFoundWhileTheRestRunsOn) {
    sim::Controller controller;
    const auto take_both = [&](const char* name, RtkIdent first, RtkIdent second) {
        // The closure copies the idents, because the parameters of take_both are gone when the
        // task runs.
        controller.spawn(name, 10, [=] {
            RtkEnterCriticalSection(first);
            // The pause lets the other task take its own first section. Without it one task could
            // take both and finish.
            RtkSleepTaskUsec(1000);
            RtkEnterCriticalSection(second);
        });
    };
    const RtkIdent a = new_section("A");
    const RtkIdent b = new_section("B");
    take_both("left", a, b);
    take_both("right", b, a);
    // The empty program keeps the system busy, so the cycle has to be found from the locks and not
    // from everything standing still.
    controller.add_program(1, [] {});
    EXPECT_THAT([&] { controller.run_for(5ms); }, FailsWith("deadlock", "\"left\"", "\"right\"", "held by"));
}

}  // namespace
