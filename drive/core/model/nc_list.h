// The manager record: all state of the module. Init phase 0 lays it out in one allocation, together with everything
// that its spans refer to, and it is never freed.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "drive/core/model/configuration.h"
#include "drive/core/model/coupling.h"
#include "drive/core/model/idle_message.h"
#include "drive/core/model/nc_fifo.h"
#include "drive/core/model/nc_link.h"
#include "drive/core/model/nc_mod.h"
#include "drive/core/model/nc_task.h"
#include "drive/core/model/net_trace_ring.h"
#include "drive/core/support/critical_section.h"
#include "drive/core/support/module_lookup.h"
#include "drive/core/support/platform_functions.h"
#include "drive/include/diagnostics.h"
#include "drive/tables/safety_translation.h"
#include "drive/tables/text_tables.h"
#include "platform/logbook.h"
#include "platform/powerlink.h"

namespace krx {

/// The start-up of all drives. The NC application task, the idle task and actions each move it on from states of
/// their own.
enum class BasisInitState : uint8_t {
    NotRequested = 0,
    RestartStopped = 8,  ///< Drives that run keep running.
    RestartAll = 9,
    FirstStart = 10,
    Posted = 11,
    Executing = 12,
    Executed = 60,
    FinalChecks = 98,
    RestartRequested = 99,
    Running = 100,
};

struct PowerlinkFunctions {
    decltype(&::plConfig) plConfig = nullptr;
    decltype(&::plCECreate) plCECreate = nullptr;
    decltype(&::plCEDelete) plCEDelete = nullptr;
    decltype(&::plState) plState = nullptr;
    decltype(&::plAction) plAction = nullptr;
    decltype(&::plAcycOpen) plAcycOpen = nullptr;
    decltype(&::plAcycClose) plAcycClose = nullptr;
    decltype(&::plAcycRead) plAcycRead = nullptr;
    decltype(&::plAcycInvite) plAcycInvite = nullptr;
    decltype(&::plAcycWrite) plAcycWrite = nullptr;
    decltype(&::plGetNodeInfo) plGetNodeInfo = nullptr;  ///< Optional.
};

/// `global_data` may be held while any other is taken, never the other way round. The network trace has its own.
struct ManagerLocks {
    CriticalSection busy_flags;   ///< "Krx10CmdSema": only for `sem_alloc`.
    CriticalSection global_data;  ///< "Krx10GlVarCritS": command queues, error FIFOs and message blocks.
    CriticalSection coupling;     ///< "Krx10NwcCritS": the copy records.
};

struct ManagerTasks {
    nc_task application;
    nc_task link;
    nc_task idle;
    RtkIdent idle_fifo = 0;
    std::atomic<bool> released{false};  ///< Set at the end of init phase 1; until then the cyclic tasks do nothing.
};

/// The manager's task class. Times are microseconds.
struct ManagerCycle {
    uint8_t task_class = 1;
    uint32_t time = 0;
    uint32_t max_time = 0;
    std::atomic<uint32_t> counter{0};  ///< Written by the NC application task.
    uint32_t system_time = 0;          ///< Written by the network driver or, with `own_time`, by that task.
    bool own_time = false;
    bool tc1_output_synchron = false;  ///< With `own_time`: class 1 releases its outputs in step with the network.
    std::atomic<bool> in_application_hook{false};  ///< Set by that task while it calls the motion library's hook.
};

struct ManagerStartup {
    NetworkInitSettings settings;
    std::atomic<BasisInitState> state{BasisInitState::NotRequested};
    std::atomic<BasisInitState> restart{BasisInitState::RestartAll};  ///< Written by an action, before `state`.
    std::atomic<bool> needed{false};  ///< Some drive has to be booted; set by both tasks.
    bool system_on_target = false;    ///< The idle task's, like the next one.
    bool missing_system_logged = false;
};

/// The cyclic parameter channel through the I/O image. Init phase 1 and the first start-up set it up.
struct ManagerIoImage {
    bool available = false;  ///< The system has all that it takes.
    bool for_lists = false;
    bool for_cams = false;
    uint8_t spacing = 2;        ///< Network cycles from one request to the next.
    uint16_t task_classes = 0;  ///< A bit for each class but the manager's that runs channels; bit 0 for `task`.

    nc_task task;
    std::atomic<bool> running{false};  ///< The task is installed, and the scheduler starts it.
    std::atomic<bool> ready{false};    ///< Cleared by the scheduler as it starts a cycle, set by the task at its end.
    RtkIdent start_semaphore = 0;
    RtkIdent output_semaphore = 0;
    ImgConsumer* consumer = nullptr;
    SiosSubscription subscription = 0;

    bool requested() const { return for_lists || for_cams; }
};

/// What other modules, which find the manager through its entry record, may ask of the NC application task.
struct ManagerControl {
    std::atomic<bool> stop{false};  ///< Suspends the start-up, the drives' work, the application hook and the NC link.
    void (*application_hook)(void* argument) = nullptr;  ///< Called after the drives' work.
    void* application_argument = nullptr;
};

/// A transfer that waits for the idle task.
struct HprioRecord {
    NcMod* drive;
    NcObj* module;
};

struct TransferQueue {
    static constexpr size_t kRecordsPerDrive = kChannelsPerDrive;

    nc_fifo<HprioRecord> fifo;
    std::atomic<bool> kicked{false};  ///< Set with the message that has it drained, cleared by the idle task.
};

/// Cam downloads that bypass the idle task.
struct ParallelCams {
    std::atomic<uint16_t> to_real_drives{0};  ///< Under way; counted by the drive-module objects' steps.
    nc_task task;
    RtkIdent fifo = 0;
    std::atomic<bool> triggered{false};  ///< Set with the message for the task, which clears it after its pass.

    bool has_task() const { return task.ident != 0; }
};

/// The one multi-axis trace that may run at a time. Under "Krx10GlVarCritS".
struct MultiAxisTraceState {
    NcObj* running = nullptr;
    bool stop_requested = false;
    bool save_at_end = false;
};

/// What the rest of the manager needs of the diagnostics interface.
struct ManagerDiagnostics {
    std::atomic<bool> present{false};  ///< From the end of an init phase 0 without error until EXIT.
    NcObj* trace_object = nullptr;     ///< The second one. Set before `present`.
    std::atomic<bool> running{false};  ///< Set by the first request, once it has created the FIFO and the task.
    nc_task task;
    RtkIdent fifo = 0;
    VdgExitFunction exit_function = nullptr;  ///< Written by that task, like its argument.
    void* exit_argument = nullptr;
};

/// The NC link's table and context, which init phase 1 allocates together.
struct ManagerLink {
    NcLinkTableHead* table = nullptr;
    std::span<NcLinkEntry> entries;
    NcLinkContext* context = nullptr;
};

/// Follows the safety logbook. Hooked up by init phase 1; then the NC application task polls and the idle task reads.
struct SafetyLogger {
    std::atomic<bool> active{false};
    std::atomic<bool> busy{false};  ///< Set by the NC application task with its message, cleared by the idle task.
    bool older_interface = false;   ///< `YtLogGetInfo` and `YtLogRead` in place of the event-log functions.

    // Bound by name at the hook-up; `eventLogNextRecordIdGet` may be missing.
    decltype(&::eventLogIdToHandle) eventLogIdToHandle = nullptr;
    decltype(&::eventLogCurrentRecordIdGet) eventLogCurrentRecordIdGet = nullptr;
    decltype(&::eventLogNextRecordIdGet) eventLogNextRecordIdGet = nullptr;
    decltype(&::eventLogRead) eventLogRead = nullptr;
    decltype(&::eventLogBinaryDataRead) eventLogBinaryDataRead = nullptr;
    decltype(&::YtLogGetInfo) YtLogGetInfo = nullptr;
    decltype(&::YtLogRead) YtLogRead = nullptr;
    decltype(&::YtLogWrite) YtLogWrite = nullptr;

    LogbookHandle handle = 0;
    LogRecordId current = 0;             ///< As the last poll read it.
    LogRecordId last_processed = 0;      ///< The idle task's.
    std::array<uint8_t, 1024> buffer{};  ///< One record, with its origin.
    std::span<const SafetyTranslation> table;
};

/// The two buffers that a motion library may use for the upload of a single-drive trace.
struct SharedBuffers {
    uint16_t* size = nullptr;  ///< Of each; the buffers follow it.
    std::array<uint8_t*, 2> buffers{};
};

/// A copy of the first init-parameter module that was entered for a type of object; new ones are modelled on it.
struct InitParTemplate {
    bool entered = false;
    uint16_t allocation_status = 0;  ///< Not 0 when there was no memory for the copy.
    Bytes image;                     ///< The module up to the end of section 2.
    uint32_t section_offset = 0;     ///< Of section 2 in `image`.
};

struct InitParTemplates {
    InitParTemplate axis;
    InitParTemplate virtual_axis;
};

/// The task classes of the drives in the controller. Times are microseconds.
struct HvlSetup {
    uint8_t other_task_class = 0;  ///< Not the manager's; 0 when none is used.
    uint32_t cycle_time = 0;       ///< Of that class, like the next one.
    uint32_t max_cycle_time = 0;
    uint32_t system_time = 0;                 ///< As `ManagerCycle::system_time`, for that class.
    std::array<VirtualLibrary, 2> libraries;  ///< "krx10hvl" and "krx10hvl2"; one that is not used has no task class.

    /// Null when no drives are computed in the class.
    const VirtualLibrary* library_in(uint8_t task_class) const {
        const auto* found = std::ranges::find(libraries, task_class,
                                              [](const VirtualLibrary& each) { return each.configuration.task_class; });
        return found != libraries.end() ? found : nullptr;
    }
};

struct nc_list {
    uint16_t version = 0;
    err_rec init_error;  ///< Of init phase 0. With one, phase 1 starts no task.
    bool simulation_target = false;
    bool plcopen_present = false;     ///< The module "krx10_mc" is on the target.
    bool safety_data_mapped = false;  ///< Of at least one drive.

    ncmod_properties own_module;
    NcLinkHeader link;
    std::atomic<bool> link_init_posted{false};  ///< Set by the NC link task, cleared by the idle task.
    ManagerLink nc_link;

    NcConfigHead config{};
    Bytes parameter_tables;  ///< Section 1 of the configuration module, if it is used.
    ManagerFlags flags;
    std::span<PlkIf> plk_interfaces;
    std::span<plk_if_state> plk_states;  ///< One for each of `plk_interfaces`.
    std::span<HvlIf> hvl_interfaces;
    std::span<NcObjDepl> deployment;
    void* config_copy = nullptr;      ///< The configuration data, for motion libraries that ask for them.
    uint32_t* cnc_objects = nullptr;  ///< A count, then the handle of each axis that is enabled for a CNC system.
    InitParTemplates init_par_templates;

    std::span<NcMod> drives;   ///< Never empty. By interface, nodes ascending.
    std::span<NcObj> objects;  ///< Those of the drives, then the trace object and the manager object.
    NcMod global_drive;        ///< Stands behind the objects that belong to no drive.

    YtFunct yt;
    FileFunctions files;
    PowerlinkFunctions plk;
    ManagerLocks locks;
    ManagerTasks tasks;
    ManagerCycle cycle;
    ManagerControl control;
    ManagerStartup startup;
    ManagerIoImage io_image;
    net_trace trace;
    TransferQueue transfers;
    ParallelCams cams;
    MultiAxisTraceState multi_axis_trace;
    ManagerDiagnostics diagnostics;
    SafetyLogger safety;
    SharedBuffers shared_buffers;
    HvlSetup hvl;
    VirtualLibrary simulation;
    uint8_t interface_count = 0;  ///< Of the interfaces that have been set up, virtual ones included.
    NetworkCoupling coupling;
    ManagerHooks hooks;

    etx_ele* text_tables = nullptr;  ///< A list, complete after init phase 0.
    etx_ele built_in_texts;

    NcMod& first_drive() const { return drives.front(); }
    std::span<NcMod> drives_on(NcDriveKind kind, size_t interface_index) const {
        const auto there = [&](const NcMod& drive) {
            return drive.kind == kind && drive.interface_index == interface_index;
        };
        const auto first = std::ranges::find_if(drives, there);
        return {first, std::find_if_not(first, drives.end(), there)};
    }
    InterfaceText interface_name(const NcMod& drive) const {
        const size_t index = drive.interface_index;
        return interface_text(drive.kind == NcDriveKind::Powerlink ? plk_interfaces[index].name
                                                                   : hvl_interfaces[index].name);
    }
    NcObj& trace_object() const { return objects[objects.size() - 2]; }
    NcObj& manager_object() const { return objects.back(); }

    /// Claims a command slot or a channel.
    [[nodiscard]] bool claim(BusyFlag& busy) const { return sem_alloc(busy, locks.busy_flags); }

    /// Hands work to the idle task without waiting.
    [[nodiscard]] RtkStatus post(const NcIdleTaskMsg& message) const {
        if (tasks.idle_fifo == 0) return RTK_E_BAD_IDENT;
        return RtkWriteFifo(tasks.idle_fifo, &message, sizeof(message), RTK_NO_WAIT);
    }

    /// Microseconds, from the I/O scheduler where the system has one.
    [[nodiscard]] uint32_t now() const {
        return yt.siosGetTimeUsec != nullptr ? yt.siosGetTimeUsec() : RtkReadUsecCounter();
    }
};

/// For the few entries that are not handed the manager record. Written by the init phases.
inline nc_list* p_nc_list = nullptr;

}  // namespace krx
