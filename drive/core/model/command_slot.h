// The two command slots of an NC object, and the commands that they can hold.
//
// A slot goes from free to claimed (`busy`, taken with sem_alloc), to queued (`pending`, under "Krx10GlVarCritS"),
// runs a step per cycle, and is released by whoever ran its last step.
#pragma once

#include <atomic>
#include <cstdint>

#include "drive/core/support/busy_flag.h"

namespace krx {

/// What one step of a state machine answers.
enum class [[nodiscard]] Progress : uint8_t{Finished = 0, Running = 1};

enum class NcCmdCode : uint16_t {
    None = 0,

    // Parameter groups.
    InitLimits = 1,
    InitController = 2,
    InitEncoderInterface = 3,
    InitDigitalInputs = 4,
    InitBasisMovements = 5,
    InitStopConfiguration = 6,
    InitHoming = 7,
    InitSimulation = 8,

    // Single parameters.
    SwitchSimulation = 100,
    SwitchController = 101,
    WriteInputs = 102,
    WriteFactors = 103,
    WriteMoveOption = 105,
    WriteMessageCommand = 106,
    ReadDriveError = 200,
    WriteSetupCommand = 417,

    Homing = 300,
    Move = 301,

    Service = 400,
    ServiceText = 401,
    GlobalInit = 402,
    ReadHomingStatus = 403,
    ActionError = 404,
    InitParameterSequence = 405,
    WriteParameterList = 406,
    GlobalSave = 407,
    ReadParameterList = 408,
    InitControllerAndSwitchOn = 411,
    Setup = 412,
    SaveSetup = 413,
    ReadIdentificationState = 414,
    Couple = 415,
    BroadcastDataPoint = 416,

    // Drive-module and trace objects; the idle task does the work.
    TraceStart = 600,
    TraceStop = 601,
    TraceUpload = 602,
    TraceDataUpload = 603,
    TraceError = 604,
    TraceReadStatus = 605,
    TraceSave = 609,
    TraceLoadConfiguration = 610,
    TraceSaveConfiguration = 611,
};

enum class NcHprioCode : uint16_t {
    None = 0,
    SaveSetup = 413,  ///< Drive-module objects.
    Halt = 500,
    HaltBasisMovement = 501,
    SetLiveSignTime = 502,
    StopSetup = 503,
    Transfer = 606,  ///< Drive-module objects.
};

/// The steps of a command that the idle task carries out.
enum class HandOver : uint8_t { New = 0, Posted = 1, Done = 2 };

// The option byte that a global init starts with. From the first group on it counts the groups.
inline constexpr uint8_t kGlobalInitFirstGroup = 1;
inline constexpr uint8_t kGlobalInitLoadModule = 255;

/// The bits of `CommandSlot::pending`.
inline constexpr uint8_t kCommandQueued = 1U << 0;
inline constexpr uint8_t kCommandResetRequested = 1U << 1;
inline constexpr uint8_t kCommandAbortRequested = 1U << 2;  ///< Drive-module objects: the slot stays claimed.

template <typename Code>
struct CommandSlot {
    BusyFlag busy{0};
    uint8_t pending = 0;  ///< Under "Krx10GlVarCritS".
    Code code{};
    std::atomic<uint8_t> step_number{0};  ///< Written by the idle task while the command waits for it.
    uint8_t option = 0;                   ///< A second state, for commands that run other commands.
    uint16_t parameter = 0;               ///< As a rule the action or the subject that asked for the command.
    uint32_t traced = 0;                  ///< `pending` and `code`, as a re-initialisation last saw them.

    /// Each command numbers its steps with an enum of its own, in which 0 is the first.
    template <typename Step>
    Step step() const {
        return static_cast<Step>(step_number.load());
    }

    template <typename Step>
    void set_step(Step step) {
        step_number = static_cast<uint8_t>(step);
    }

    /// For the idle task, whose job may outlive a cancelled command: the slot's next command must not lose its step.
    template <typename Step>
    void advance(Step from, Step to) {
        auto expected = static_cast<uint8_t>(from);
        step_number.compare_exchange_strong(expected, static_cast<uint8_t>(to));
    }

    void restart() { step_number = 0; }

    bool queued() const { return (pending & kCommandQueued) != 0; }

    void release() {
        restart();
        pending = 0;
        busy = 0;
    }
};

}  // namespace krx
