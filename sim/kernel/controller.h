// The stand-in controller as tests, examples and benchmarks use it.
//
// It runs on one thread in virtual time, and only inside the functions below that run or wait. They return between two
// cycles, never in the middle of one. In between, the caller may look at anything and call platform functions and
// module entries itself: it then acts as a task that outranks all ordinary ones and takes no time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/system.h"
#include "sim/kernel/clock.h"
#include "sim/kernel/config.h"
#include "sim/kernel/error_log.h"
#include "sim/kernel/faults.h"
#include "sim/kernel/heap.h"
#include "sim/kernel/module.h"
#include "sim/kernel/service.h"
#include "sim/kernel/symbols.h"
#include "sim/kernel/usage.h"

namespace sim {

/// A misuse, a fatal error, a deadlock or a passed deadline. The controller does not run again afterwards.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr Duration kDefaultLimit = 60s;

struct CallOptions {
    std::string name = "caller";
    uint32_t priority = 50;
    Duration limit = kDefaultLimit;
};

/// The seed of the latest controller, if there was one.
std::optional<uint32_t> latest_seed();

struct Machine;

/// Only one exists at a time.
class Controller {
public:
    using Action = std::function<void()>;
    using Condition = std::function<bool()>;

    explicit Controller(const Config& config = {});
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
    ~Controller();

    // Modules

    /// Opens a module and calls INIT with phases 0 and 1, both of which must return 0.
    Module& load(const ModuleFile& file);

    /// Opens a module without calling INIT.
    Module& open(const ModuleFile& file);

    /// Freezes all tasks, programs and timers, then unloads the modules, newest first. The destructor does this too;
    /// call it earlier when a module refers to objects that go before the controller does.
    void power_off();

    // Running

    Duration now() const { return sim::now(); }
    void run_for(Duration time);

    /// Runs until this many more cycles of the class have ended.
    void run_cycles(uint32_t task_class, uint32_t cycles);

    /// Runs until the condition holds; false when it does not within `limit`. The condition must not wait.
    [[nodiscard]] bool run_until(const Condition& condition, Duration limit);

    /// The same, but passing the limit is a Failure that lists what each task waits for.
    void await(const Condition& condition, Duration limit = kDefaultLimit);

    // Ordinary tasks

    /// Creates a task, which starts with the next run.
    RtkIdent spawn(const std::string& name, uint32_t priority, Action body);

    /// Runs until the task has ended.
    void join(RtkIdent task, Duration limit = kDefaultLimit);

    /// Runs `body` to its end in a task of its own and returns its result.
    template <typename Body>
    auto call(Body&& body, const CallOptions& options = {}) {
        return result_of(
            body, [&](const Action& action) { join(spawn(options.name, options.priority, action), options.limit); });
    }

    // PLC programs

    /// Calls `body` in every cycle of the class, from the next one on.
    CypHandle add_program(uint32_t task_class, Action body, const std::string& name = "program");

    /// Stops calling the program and runs until nothing is attached to it any more.
    void remove_program(CypHandle program);

    /// Calls `step` as a PLC program once per cycle until it returns true; false when it has not within `limit`. The
    /// program stays known afterwards, so jobs that are attached to it may go on.
    [[nodiscard]] bool cycle_until(uint32_t task_class, const Condition& step, Duration limit);

    /// Runs `body` once as a PLC program in the next cycle of the class and returns its result.
    template <typename Body>
    auto call_in(uint32_t task_class, Body&& body) {
        return result_of(body, [&](const Action& action) { run_once_in(task_class, action); });
    }

    // Looking inside

    /// The tasks that exist, oldest first, without those of the task classes.
    std::vector<TaskInfo> tasks() const;
    std::optional<TaskInfo> task(const std::string& name) const;

    /// The PLC programs and dynamic cyclic programs that are neither removed nor deleted, oldest first.
    std::vector<ProgramInfo> programs() const;
    ProgramInfo program(CypHandle handle) const;

    /// What a program does in one cycle, for a benchmark to call without the scheduler around it.
    Action body_of(CypHandle handle) const;

    /// Of all dynamic cyclic programs together, also the deleted ones.
    Usage dynamic_program_usage() const;

    /// The names of the FIFOs, semaphores and critical sections that exist, oldest first; "" for one without a name.
    std::vector<std::string> kernel_objects() const;

    /// A line per task that says what it waits for.
    std::string describe_tasks() const;

    /// How often the processor went from one task to another, and how often of those at a function entry of module
    /// code (only a build that instruments module code has such switches).
    uint64_t switches() const;
    uint64_t switches_at_function_entries() const;

    template <typename T>
    T& service() {
        return sim::service<T>();
    }

    RpsAnchor& anchor();
    Faults& faults();
    Clock& clock() { return service<Clock>(); }
    Heap& heap() { return service<Heap>(); }
    Symbols& symbols() { return service<Symbols>(); }
    std::vector<ErrorLogEntry>& error_log() { return service<ErrorLog>().entries; }

private:
    template <typename Body, typename Runner>
    static auto result_of(Body& body, const Runner& run) {
        using Result = std::decay_t<decltype(body())>;
        if constexpr (std::is_void_v<Result>) {
            run([&] { body(); });
        } else {
            std::optional<Result> result;
            run([&] { result.emplace(body()); });
            return std::move(result).value();
        }
    }

    void run_once_in(uint32_t task_class, const Action& body);

    std::unique_ptr<Machine> machine_;
    std::vector<std::unique_ptr<Module>> modules_;
};

}  // namespace sim
