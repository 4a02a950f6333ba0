// The hooks that the compiler calls at every function entry and exit of module code built with
// -finstrument-functions. The stand-in itself is never built so: nothing here can call itself.
#include "sim/kernel/machine.h"

extern "C" {

// NOLINTNEXTLINE(bugprone-reserved-identifier)
__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* /*function*/, void* /*call_site*/) {
    if (sim::detail::the_machine != nullptr) sim::detail::the_machine->scheduler.enter_module_function();
}

// NOLINTNEXTLINE(bugprone-reserved-identifier)
__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* /*function*/, void* /*call_site*/) {}

}  // extern "C"
