// A write sends what the chosen model needs; a read fetches the parameters of all models.
#include "drive/services/commands/simulation_command.h"

#include "drive/services/commands/group_commands.h"
#include "drive/services/commands/list_engine.h"

namespace krx {
namespace {

using enum DrvParId;

// Builds one parameter list for the simulated load and moves it to or from the drive over as many
// cyclic calls as that takes. The command's action decides the direction, and for a write the
// chosen model decides which rows are included. The command keeps its step between calls, and the
// list stays in the drive's channel until the transfer ends.
enum Model : uint16_t { kNoModel = 0, kWithFirstSet = 2, kWithSecondSet = 3, kWithBothSets = 4 };

void simulation_par_init(NcAxisSimulation& simulation, NcAction action, ParameterList& list) {
    // A read ignores the stored model, which is itself one of the values being fetched. In a
    // write, a model of 1 matches neither set and sends only the common values Simulation1 to 4.
    const uint16_t model = action == NcAction::Read ? uint16_t{kWithBothSets} : simulation.model;

    append(list, {{Simulation1, simulation.par664}});
    if (model != kNoModel) {
        append(list, {
                         {Simulation2, simulation.par661},
                         {Simulation3, simulation.par662},
                         {Simulation4, simulation.par663},
                     });
    }
    if (model == kWithFirstSet || model == kWithBothSets) {
        append(list, {
                         {Simulation5, simulation.par1492},
                         {Simulation6, simulation.par1493},
                         {Simulation7, simulation.par1494},
                         {Simulation9, simulation.par1496},
                         {Simulation8, simulation.par1495},
                     });
    }
    if (model == kWithSecondSet || model == kWithBothSets) {
        append(list, {
                         {Simulation10, simulation.par1621},
                         {Simulation11, simulation.par1619},
                         {Simulation12, simulation.par1620},
                     });
    }
    // The mode follows the values that belong to it, and switching on comes last, when the drive
    // has everything.
    append(list, {{SimulationMode, simulation.model}});
    if (action == NcAction::InitAndSwitchOn) append(list, {{SimulationCommand, NcAction::SwitchOn}});
}

}  // namespace

Progress cmd_simulation_init(NcMod& drive, NcObj& object) {
    enum class Step : uint8_t { Build, Transfer };
    NcAxisSimulation& simulation = object.axis().simulation;
    ParameterList& list = drive.channel_of(object).list;
    const NcAction action{object.command.parameter};

    // Runs once per command and goes straight on to the transfer in the same call. Rebuilding the
    // list in a later call would discard a transfer under way.
    if (object.command.step<Step>() == Step::Build) {
        list.reset();
        simulation_par_init(simulation, action, list);
        object.command.set_step(Step::Transfer);
    }
    const auto execute = action == NcAction::Read ? par_read_execute : par_init_execute;
    if (execute(drive, object, list, OnError::Stop) == Progress::Running) return Progress::Running;

    // Applies to reads as well: the outcome of either direction sets or clears the flag.
    simulation.initialised = list.ok ? 1 : 0;
    report_init(drive, object, list.ok);
    return Progress::Finished;
}

}  // namespace krx
