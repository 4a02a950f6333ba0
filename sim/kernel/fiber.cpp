// Stacks and the switch between them, for both processors.
#include "sim/kernel/fiber.h"

#include <cxxabi.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

/// Pushes the callee-saved registers, stores the stack pointer in `*from`, and does the reverse from `to`.
extern "C" void sim_switch_stack(void** from, void* to);

#if defined(__i386__)
asm(R"(
    .pushsection .text
    .type sim_switch_stack, @function
sim_switch_stack:
    mov 4(%esp), %eax
    mov 8(%esp), %edx
    push %ebp
    push %ebx
    push %esi
    push %edi
    mov %esp, (%eax)
    mov %edx, %esp
    pop %edi
    pop %esi
    pop %ebx
    pop %ebp
    ret
    .popsection
)");
constexpr size_t kSavedRegisters = 4;
constexpr size_t kWordsAboveEntry = 1;  // A null return address, which also gives the alignment of a call.
#elif defined(__arm__) && defined(__SOFTFP__)
asm(R"(
    .pushsection .text
    .align 2
    .type sim_switch_stack, %function
sim_switch_stack:
    push {r4-r12, lr}
    str sp, [r0]
    mov sp, r1
    mov lr, #0
    pop {r4-r12, pc}
    .popsection
)");
constexpr size_t kSavedRegisters = 9;
constexpr size_t kWordsAboveEntry = 0;
#else
#error "No stack switch for this processor"
#endif

namespace sim {
namespace {

// Far more than tasks ask for, because services, peers and test code run on these stacks too.
constexpr size_t kStackSize = 1 << 20;
constexpr size_t kGuardSize = 64 << 10;

Fiber* leaving = nullptr;
Fiber* arriving = nullptr;

/// Mapping memory is slow under the emulator, so stacks are used again.
std::vector<const void*>& spare_stacks() {
    static std::vector<const void*> stacks;
    return stacks;
}

const void* take_stack() {
    if (!spare_stacks().empty()) {
        const void* stack = spare_stacks().back();
        spare_stacks().pop_back();
        return stack;
    }
    void* area = mmap(nullptr, kGuardSize + kStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED || mprotect(area, kGuardSize, PROT_NONE) != 0) throw std::bad_alloc();
    return static_cast<char*>(area) + kGuardSize;
}

void** top_of(const void* stack) {
    return static_cast<void**>(const_cast<void*>(stack)) + kStackSize / sizeof(void*);
}

}  // namespace

Fiber::Fiber(void (*entry)()) : entry_(entry), stack_(take_stack()), stack_size_(kStackSize) {
    void** frame = top_of(stack_) - (kSavedRegisters + 1 + kWordsAboveEntry);
    std::fill(frame, top_of(stack_), nullptr);
    frame[kSavedRegisters] = reinterpret_cast<void*>(&start);
    stack_pointer_ = frame;
}

Fiber::~Fiber() {
    if (entry_ == nullptr) return;
    // The frames that never returned would leave their red zones to the stack's next user.
    ASAN_UNPOISON_MEMORY_REGION(stack_pointer_, (top_of(stack_) - static_cast<void**>(stack_pointer_)) * sizeof(void*));
    spare_stacks().push_back(stack_);
}

void Fiber::switch_to(Fiber& next) {
    static void* const thread_exceptions = abi::__cxa_get_globals();
    std::memcpy(exceptions_.data(), thread_exceptions, sizeof(ExceptionState));
    std::memcpy(thread_exceptions, next.exceptions_.data(), sizeof(ExceptionState));

    leaving = this;
    arriving = &next;
#ifdef __SANITIZE_ADDRESS__
    __sanitizer_start_switch_fiber(&sanitizer_state_, next.stack_, next.stack_size_);
#endif
    sim_switch_stack(&stack_pointer_, next.stack_pointer_);
    arrive();
}

void Fiber::start() {
    arriving->arrive();
    arriving->entry_();
}

void Fiber::arrive() {
#ifdef __SANITIZE_ADDRESS__
    // This is also how the bounds of the thread's own stack become known.
    __sanitizer_finish_switch_fiber(sanitizer_state_, &leaving->stack_, &leaving->stack_size_);
#endif
}

}  // namespace sim
