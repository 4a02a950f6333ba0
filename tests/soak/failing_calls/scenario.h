// A piece of work that the check runs without failures and then with one platform call made to fail; each time the same
// work follows once more with nothing failing.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/kernel/controller.h"

namespace failing_calls {

using namespace std::chrono_literals;

/// What the modules have said about a failure: statuses, error records, log entries. Each is a line of text.
using Stated = std::vector<std::string>;

/// What is left on the controller once the modules are unloaded.
struct Leftovers {
    size_t heap_blocks = 0;
    std::vector<std::string> kernel_objects;
    size_t open_files = 0;
    size_t tasks = 0;
    size_t programs = 0;
    size_t loose_modules = 0;  ///< Data modules whose memory was taken and neither filled nor given back.
};

class Scenario {
public:
    virtual ~Scenario() = default;

    virtual sim::Controller& controller() = 0;

    /// Runs without failures, before they start.
    virtual void prepare() {}

    /// Does the work as a user would, and notes each failure that the modules state. Returns what a run that states
    /// nothing must give: the same as a run without failures. A module that stops responding, or a job that does not
    /// end within its limit, is a sim::Failure or a std::runtime_error.
    virtual std::string act(Stated& stated) = 0;

    /// Does the same work once more on the controller as `act` has left it, as a user would after a failure. None
    /// where the modules cannot do it again before the controller restarts.
    virtual std::optional<std::string> again(Stated& stated) = 0;

    /// Unloads the modules and takes stock.
    virtual Leftovers unload() = 0;
};

using Make = std::function<std::unique_ptr<Scenario>(uint32_t seed)>;

// The scenarios, each of which knows its rig.

/// The trace recorder from INIT to a recording of a PLC variable and its CSV export.
std::unique_ptr<Scenario> recording_with_export(uint32_t seed);
/// The CSV export alone, of a recording made before the failures start: the block's writer task.
std::unique_ptr<Scenario> csv_export(uint32_t seed);
/// "SaveData" of the trace-configuration component object, whose writer task exports a recording made before.
std::unique_ptr<Scenario> config_object_export(uint32_t seed);

/// The drive manager's INIT, the start-up of two drives, and an axis's global init, switching on, homing and a
/// movement. No call that can fail is made while a started axis moves: the failures fall into the start-up, and the
/// movement shows whether an axis that has come up is fit to move.
std::unique_ptr<Scenario> manager_load_boot_and_move(uint32_t seed);
/// A data block from a file into a booted drive, and back into another file.
std::unique_ptr<Scenario> block_transfer(uint32_t seed);
/// A multi-axis trace over two booted drives, saved as a data module.
std::unique_ptr<Scenario> drive_trace(uint32_t seed);

}  // namespace failing_calls
