// An NC object: an axis, a virtual axis, a drive module, a trace object or the manager object.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "drive/core/model/channels.h"
#include "drive/core/model/command_slot.h"
#include "drive/core/model/configuration.h"
#include "drive/core/model/nc_fifo.h"
#include "drive/core/model/nc_link.h"
#include "drive/core/support/text.h"
#include "drive/include/axis_struct.h"
#include "drive/include/entry_record.h"
#include "drive/include/manager_struct.h"
#include "drive/include/module_struct.h"
#include "drive/include/trace_struct.h"
#include "platform/clock.h"

namespace krx {

struct NcMod;

struct err_rec_entry {
    err_rec record;
    SiosTime time;  ///< Zero on a system without `siosClockGetTime`.
};

inline constexpr size_t kErrorFifoCapacity = 20;

/// The errors behind the one that the message block shows. Under "Krx10GlVarCritS".
struct ErrorQueue {
    std::array<err_rec_entry, kErrorFifoCapacity> entries{};
    nc_fifo<err_rec_entry> fifo{.records = entries.data(), .capacity = entries.size()};
};

/// The bits of `AxisWork::initialised_groups`.
enum ParameterGroupBit : uint8_t {
    kLimitsGroup = 1U << 0,
    kControllerGroup = 1U << 1,
    kEncoderGroup = 1U << 2,
    kDigitalInputsGroup = 1U << 3,
    kStopGroup = 1U << 4,
    kHomingGroup = 1U << 5,
    kBasisMoveGroup = 1U << 6,

    kAxisGroups = 0x7F,
    kVirtualAxisGroups = kLimitsGroup | kStopGroup | kBasisMoveGroup,
};

/// `Unconfirmed` is a homing whose start a restart cut off before the drive answered it: the drive's first status once
/// it runs again shows whether it homes. `Forgotten` is one that failed when the manager gave its drive up: a drive
/// that comes back after all may still finish it, and that must not end it a second time.
enum class HomingState : uint8_t {
    Idle = 0,
    Ended = 1,
    StatusQueued = 2,
    Commanded = 10,
    AwaitingEnd = 20,
    Unconfirmed = 21,
    Forgotten = 22,
};

/// A switch of the controller whose request a restart cut off before the drive's status showed it.
enum class UnconfirmedSwitch : uint8_t { None = 0, On = 1, Off = 2 };

/// How a halt is sent. The manager only ever asks for the plain one; the PLCopen library may choose the others.
struct HaltRequest {
    static constexpr uint8_t kWithoutData = 1U << 0;

    uint8_t mode = 0;  ///< 0: the structure's stop command. Otherwise `value`, unless `kWithoutData` is set.
    bool requested = false;
    uint32_t value = 0;
};

/// `NcAxisBasisMove::factors` as the drive has them; the channel step sends them again when they differ.
struct FactorWatch {
    /// Differs from whatever the application has, so the channel step sends its factors again when it next may.
    static constexpr std::array<uint16_t, 2> kUnknown{0xFFFF, 0xFFFF};

    std::array<uint16_t, 2> sent{};
    uint16_t delay = 0;  ///< Cycles until a difference is sent.
    bool blocked = false;
    bool held_by_setup = false;  ///< A set-up runs with factors of its own.
};

/// Tells the PLCopen library how an initialisation ended. Written only when that library is present.
struct InitReport {
    bool error = false;
    bool done = false;
};

/// The steps of a set-up's start. The idle task moves it from `Collecting` to `Collected`.
enum class SetupStep : uint8_t { Check = 0, Collecting = 2, Collected = 3, Transfer = 5 };

/// The set-up that the drive runs for an axis.
struct SetupWork {
    /// As the command's option: the idle task collects the initial parameters first.
    static constexpr uint8_t kCollectFirst = 255;

    NcObj* holder = nullptr;  ///< Whose axis structure has the set-up's inputs and gets its results.
    NcSetupCode code = NcSetupCode::None;
    uint16_t status = 0;   ///< That of the code's block.
    bool running = false;  ///< The channel step has the drive's state polled.
    uint16_t poll_period = 0;
    uint16_t poll_countdown = 0;  ///< Cycles.
    bool started = false;         ///< The drive has taken the start command.
    /// A restart cut the start off before the drive answered it: whether the drive has it, its state tells.
    bool start_unconfirmed = false;
    uint16_t mode = 0;  ///< That the run was started with.

    static constexpr uint32_t kNoState = 0xFFFFFFFF;
    uint32_t drive_state = kNoState;  ///< Of the drive's run, as last read.

    bool save_pending = false;                  ///< Until the drive-module object's step has reported the save.
    NcSetupCode save_kind = NcSetupCode::None;  ///< Whose results are to be saved.
};

/// What the manager keeps of an axis or a virtual axis. Under "Krx10GlVarCritS" or the object's command slot.
struct AxisWork {
    static constexpr uint8_t kDefaultControllerMode = 1;

    uint8_t initialised_groups = 0;
    InitReport init_report;
    uint8_t controller_mode = kDefaultControllerMode;  ///< The one that the drive is known to be in.
    uint32_t general_status = 0;                       ///< As last read after the controller group.
    FactorWatch factors;
    HomingState homing = HomingState::Idle;
    HaltRequest halt;
    /// A stop that a restart dropped, queued again once the drive runs; or one that timed out while the drive was cut
    /// off, queued with the drive's first frames back.
    NcHprioCode dropped_stop = NcHprioCode::None;
    NcMoveIdentification saved_move{};  ///< Put back when a start or a halt fails.
    /// A start of a basis movement that a restart cut off before the drive answered it. The drive's first status once
    /// it runs again shows whether it has the movement.
    bool move_unconfirmed = false;
    /// The same for a switch of the controller. The drive's status ends it: the switch shown is its end, and a drive
    /// that runs again without showing it never got it. A single byte, where the record has room for it.
    UnconfirmedSwitch switch_unconfirmed = UnconfirmedSwitch::None;
    /// A movement that failed at its start, or when the manager gave its drive up. The axis does not show the drive
    /// in position then, where the movement before left it or where it reaches the target after all: the caller has
    /// heard its end. The next start clears it.
    bool move_forgotten = false;
    /// The drive's status as last seen before a restart closed its channel. A homed or in-position bit that was set
    /// then may belong to the homing or movement before the one that the restart cut off.
    DriveStatus status_before_restart{};
    bool no_automatic_error_read = false;
    NcServiceRecord request{};  ///< The application's record, as it was when the action came.
    NcTransferDescriptor transfer{};
    SetupWork setup;
    const uint16_t* library_state = nullptr;  ///< For the PLCopen library to set: the high byte is the axis's state.
    uint8_t traced_library_state = 0;
    NcMsgBlock text_snapshot{};
    err_rec idle_status;  ///< The result of a command's idle-task job; the job's own until it sets the step.
};

// Plain bytes in the manager's one allocation, laid out alike on both processors: the single bytes of cut-off and
// forgotten work share the gap before the status word, so that the record keeps its size.
static_assert(std::is_trivially_copyable_v<AxisWork> && alignof(DriveStatus) == 4 &&
              offsetof(AxisWork, move_forgotten) < offsetof(AxisWork, status_before_restart) &&
              offsetof(AxisWork, status_before_restart) - offsetof(AxisWork, move_unconfirmed) <
                  2 * alignof(DriveStatus));

/// Whether commands reach the object. Single bytes, written without a lock by the phase changes and by allocation.
struct ObjectAccess {
    std::atomic<bool> usable{false};  ///< Its command slots may be claimed.
    std::atomic<bool> allocated{false};
    std::atomic<bool> network_not_ready{false};
    std::atomic<bool> usable_without_network{false};  ///< By the application's request or the NC test's.
    std::atomic<bool> exclusive{false};               ///< The commissioning tool has the axis to itself.
    bool in_use_without_mapping = false;              ///< Under "Krx10GlVarCritS".
};

/// An object on a channel that its drive does not have is told so once.
enum class MissingChannelReport : uint8_t { None = 0, Due = 1, Done = 2 };

/// The commissioning tool has the manager drive a copy of an axis structure in place of the application's.
struct LinkSwitch {
    enum class Request : uint8_t { None = 0, ToCopy = 1, Back = 2 };

    std::atomic<Request> request{Request::None};  ///< Made by the idle task, carried out by the NC application task.
    NcStructHeader* other = nullptr;              ///< The structure that is not being driven.
    uint32_t start_tick = 0;                      ///< When the tool's last wait began.
    NcLinkEntry* entry = nullptr;                 ///< In the link table.
};

/// Decides what becomes of a queued command that a restart drops and that will not run: one that the drive never
/// took ends failed for its caller; one that the drive took is left to the watch that ends it by the drive's result.
/// The command services define it.
void end_dropped_command(NcObj& object);

/// Ends failed, once, the set-up that the drive of an axis was running and that a reset or a start of the drive makes
/// it forget. The command services define it.
void end_forgotten_setup(NcObj& axis);

struct NcObj {
    NcObjHead head{};  ///< Motion libraries read this.
    NcObjType type{};
    uint8_t channel = 0;  ///< From 0. Tells the two trace objects apart.
    NcSoftwareId software_id = NcSoftwareId::Manager;
    NcMod* drive = nullptr;           ///< The global objects have the manager's global drive record.
    NcObjDepl* deployment = nullptr;  ///< Null when no deployment record names the object.
    FixedText<11> init_par_module;    ///< The last one that was offered to the object.

    ObjectAccess access;
    MissingChannelReport missing_channel = MissingChannelReport::None;
    LinkSwitch link;
    CommandSlot<NcCmdCode> command;
    CommandSlot<NcHprioCode> hprio;
    ErrorQueue errors;
    AxisWork work;

    NcObj() = default;
    NcObj(const NcObj&) = delete;
    NcObj& operator=(const NcObj&) = delete;

    bool is_virtual_axis() const { return type == NcObjType::VirtualAxis; }
    bool has_axis_struct() const { return type == NcObjType::Axis || is_virtual_axis(); }

    // The application structure that the manager drives. The caller knows the object's type.
    NcStructHeader& header() const { return *head.application; }
    NcAxisStruct& axis() const { return *reinterpret_cast<NcAxisStruct*>(head.application); }
    NcModuleStruct& module() const { return *reinterpret_cast<NcModuleStruct*>(head.application); }
    NcTraceStruct& trace() const { return *reinterpret_cast<NcTraceStruct*>(head.application); }
    NcManagerStruct& manager_struct() const { return *reinterpret_cast<NcManagerStruct*>(head.application); }

    NcMsgBlock& message() const {
        switch (type) {
            case NcObjType::Module: return module().message;
            case NcObjType::Trace: return trace().message;
            case NcObjType::Manager: return manager_struct().message;
            default: return axis().message;
        }
    }

    /// Drops the queued command without running its steps. Its caller would wait for an end that never comes, so the
    /// command ends as `end_dropped_command` tells for its code. A start of a parameter sequence also gives its busy
    /// byte back, which otherwise nothing would.
    void drop_command() {
        // A slot that was given back without being queued holds the code of a command that has ended already.
        if (command.queued()) report_dropped();
        command.pending = 0;
        command.restart();
    }

    /// Drops the queued high-priority command. A stop that the application asked for is kept, since the drive may
    /// still be moving after the restart; the live-sign time is asked for again anyway.
    void drop_hprio() {
        if (!hprio.queued()) return;
        if (has_axis_struct() && is_stop(hprio.code)) work.dropped_stop = hprio.code;
        hprio.pending = 0;
        hprio.restart();
    }

    /// A stop is queued in the high-priority slot, or is under way there.
    bool stop_queued() const { return hprio.queued() && is_stop(hprio.code); }
    /// Its request is in the frames, and the answer is still to come.
    bool stop_on_its_way() const { return stop_queued() && hprio.step<uint8_t>() != 0; }

    static constexpr bool is_stop(NcHprioCode code) {
        return code == NcHprioCode::Halt || code == NcHprioCode::HaltBasisMovement || code == NcHprioCode::StopSetup;
    }

    /// For `drop_command`: ends the request of the queued command, which will not run.
    void report_dropped() {
        end_dropped_command(*this);
        switch (command.code) {
            case NcCmdCode::InitParameterSequence:
                if (work.transfer.sequence != nullptr) work.transfer.sequence->error = 1;
                work.transfer.sequence_busy = 0;
                break;
            default: break;
        }
    }

    /// The object's bit in the `MotionBits` of its channel.
    uint8_t channel_bit() const { return is_virtual_axis() ? 0x40 : 0x80; }

    /// The "extra" byte of network-trace records about this object.
    uint8_t trace_extra() const { return static_cast<uint8_t>(type); }
};
static_assert(std::is_standard_layout_v<NcObj> && offsetof(NcObj, head) == 0);

/// The object behind the address of an application structure, or the reason why there is none.
struct HandleLookup {
    NcObj* object = nullptr;
    NcIfResult result = NcIfResult::Ok;
};

[[nodiscard]] inline HandleLookup object_of_handle(const NcStructHeader* handle) {
    if (handle == nullptr) return {.result = NcIfResult::InvalidHandle};
    NcObj* object = handle->object;
    if (object == nullptr) return {.result = NcIfResult::NullObject};
    if (object->head.self != object) return {.result = NcIfResult::InvalidHandle};
    return {.object = object};
}

}  // namespace krx
