// A module that does a little of everything that the real ones do, for the tests of the loader.
#pragma once

#include <cstdint>

struct ProbeState {
    uint32_t phases = 0;  ///< A bit for each init phase that was called.
    uint32_t cycles = 0;
    uint32_t messages = 0;
    uint32_t exceptions_caught = 0;
    bool forget_task = false;
    bool forget_program = false;
    bool throw_in_task = false;
    uint32_t exit_result = 0;  ///< What EXIT gives once it has deleted its FIFO.
};

extern "C" {
ProbeState* probe_state();
/// Its entries, declared as the real modules declare theirs: EXIT gives an unsigned result.
int32_t probe_init(uint32_t phase);
uint32_t probe_exit(void);
}
