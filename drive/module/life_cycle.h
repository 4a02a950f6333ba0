// The two init phases and the exit of the module. They run in the operating system's loader.
//
// Each is a list of small steps; a new feature adds its own to the lists.
#pragma once

#include <cstdint>
#include <span>

namespace krx {

/// What a step, and in the end its phase, comes to.
enum class [[nodiscard]] InitOutcome : uint8_t{
    Continue,
    Stop,    ///< Nothing more is to be done. An init error may say why; it reaches the application through the objects.
    Failed,  ///< The reason is in the error log. The manager withdraws.
    NoAxis,  ///< The same, but only worth a warning.
};

constexpr InitOutcome fail_unless(bool success) {
    return success ? InitOutcome::Continue : InitOutcome::Failed;
}
constexpr InitOutcome stop_unless(bool go_on) {
    return go_on ? InitOutcome::Continue : InitOutcome::Stop;
}

template <typename State>
using InitStep = InitOutcome (*)(State&);

/// Runs the steps in their order for as long as they answer `Continue`.
template <typename State>
InitOutcome run_steps(std::span<const InitStep<State>> steps, State& state) {
    for (const InitStep<State> step : steps) {
        if (const InitOutcome outcome = step(state); outcome != InitOutcome::Continue) return outcome;
    }
    return InitOutcome::Continue;
}

/// Reads the project, lays the manager out and publishes it.
InitOutcome nc_man_init_sys1();

/// Starts the cyclic tasks and the drives.
InitOutcome nc_man_init_sys2();

}  // namespace krx
