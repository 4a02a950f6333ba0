// Its cyclic program sends a message in every cycle, and its task takes them.
#include "tests/sim/kernel/probe/probe.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/heap.h"
#include "platform/task_class.h"

// Replaces new and delete so that the library's C++ allocations come from the platform heap, where
// the controller can count them. Phase 0 creates the FIFO, and phase 1 adds the cyclic writer and
// the reading task that need it. The exit entry takes them down in reverse dependency order, with
// the FIFO last.
void* operator new(size_t size) {
    void* memory = tlsf_malloc(size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void operator delete(void* memory) noexcept {
    tlsf_free(memory);
}

void operator delete(void* memory, size_t /*size*/) noexcept {
    tlsf_free(memory);
}

namespace {

ProbeState state;
std::vector<uint32_t> received(4);
RtkIdent fifo;
RtkIdent task;
CypHandle program;

void send(void* /*argument*/) {
    ++state.cycles;
    // The program must not wait in its cycle, so a message that finds the FIFO full is dropped.
    RtkWriteFifo(fifo, &state.cycles, sizeof state.cycles, RTK_NO_WAIT);
}

void serve(void* /*argument*/) {
    uint32_t message = 0;
    while (RtkReadFifo(fifo, &message, sizeof message, RTK_WAIT_FOREVER) == RTK_OK) {
        // This throw stands outside the try block, so it leaves the task uncaught.
        if (state.throw_in_task) throw std::runtime_error("probe gives up");
        try {
            received.at(message) = message;
        } catch (const std::out_of_range&) {
            ++state.exceptions_caught;
        }
        ++state.messages;
    }
}

}  // namespace

extern "C" ProbeState* probe_state() {
    return &state;
}

extern "C" int32_t probe_init(uint32_t phase) {
    state.phases |= 1U << phase;
    if (phase == 0) return RtkCreateFifo("ProbeFifo", 16, 0, &fifo);
    program = cypCreateDynamicProgEx(send, nullptr, 1, CYP_POSITION_LAST, "ProbeProgram");
    return RtkCreateTask("ProbeTask", 10, 4096, 0, 0, serve, nullptr, &task);
}

extern "C" uint32_t probe_exit() {
    if (!state.forget_program) cypDeleteDynamicProg(program);
    // The ident is still 0 if phase 1 never created the task.
    if (!state.forget_task && task != 0) RtkDeleteTask(task);
    const RtkStatus deleted = RtkDeleteFifo(fifo);
    return deleted == RTK_OK ? state.exit_result : static_cast<uint32_t>(deleted);
}
