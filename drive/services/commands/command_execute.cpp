// Leads each command code to its step function. A code without one finishes at once.
#include "drive/core/runtime/command_steps.h"
#include "drive/services/commands/axis_commands.h"
#include "drive/services/commands/coupling_commands.h"
#include "drive/services/commands/global_commands.h"
#include "drive/services/commands/group_commands.h"
#include "drive/services/commands/move_commands.h"
#include "drive/services/commands/record_list_commands.h"
#include "drive/services/commands/service_command.h"
#include "drive/services/commands/setup_commands.h"
#include "drive/services/commands/simulation_command.h"

namespace krx {

// Keeps no state of its own: the code is read from the object at each call, and the step functions
// remember in `object.command` how far they have come. The code therefore has to stay in place
// until the result is `Finished`.
Progress command_execute(NcMod& drive, NcObj& object) {
    using enum NcCmdCode;
    const NcCmdCode code = object.command.code;
    switch (code) {
        case InitLimits:
        case InitController:
        case InitEncoderInterface:
        case InitDigitalInputs:
        case InitBasisMovements:
        case InitStopConfiguration:
        // The groups share one step function and are told apart only by the code passed on.
        case InitHoming: return cmd_init(drive, object, code, OnError::GoOn);
        case SwitchSimulation:
        case SwitchController:
        case WriteInputs:
        case WriteFactors:
        case WriteMoveOption:
        case WriteMessageCommand:
        // The code is handed over as an argument, so `cmd_write` does not depend on the one stored
        // in the object.
        case WriteSetupCommand: return cmd_write(drive, object, code);
        case ReadDriveError: return cmd_read(drive, object);
        case Homing:
        // Here no code is passed on; `cmd_move` gets only the drive and the object for both.
        case Move: return cmd_move(drive, object);
        case Service:
        case ServiceText: return cmd_service(drive, object);
        case GlobalInit: return cmd_global_init(drive, object);
        case GlobalSave: return cmd_global_save(drive, object);
        case WriteParameterList: return cmd_par_list_init(drive, object);
        case ReadParameterList: return cmd_par_list_read(drive, object);
        case ReadHomingStatus: return cmd_read_homing_status(drive, object);
        case InitSimulation: return cmd_simulation_init(drive, object);
        case Setup: return cmd_ax_setup(drive, object);
        case SaveSetup: return cmd_ax_setup_save(drive, object);
        case ReadIdentificationState: return cmd_read_pident_state(drive, object);
        case Couple: return cmd_krx_par_nw_coupl(drive, object);
        case BroadcastDataPoint: return cmd_krx_par_brc_dp(drive, object);
        case ActionError: return cmd_action_error(drive, object);
        case InitParameterSequence: return cmd_par_sequ_init(drive, object);
        case InitControllerAndSwitchOn: return cmd_contr_init_sw_on(drive, object);
        // A new code that is given no case ends here as if carried out, with no error entered and
        // no request sent.
        default: return Progress::Finished;
    }
}

// Works on `object.hprio` alone, which has its own code, so this choice does not depend on the
// normal command that the object holds.
Progress hprio_command_execute(NcMod& drive, NcObj& object) {
    switch (object.hprio.code) {
        case NcHprioCode::Halt:
        case NcHprioCode::HaltBasisMovement:
        case NcHprioCode::StopSetup: return hprio_cmd_move_stop(drive, object);
        case NcHprioCode::SetLiveSignTime: return hprio_cmd_set_t_nw_ctrl(drive, object);
        default: return Progress::Finished;
    }
}

}  // namespace krx
