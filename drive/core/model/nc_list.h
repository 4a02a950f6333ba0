// The manager record: all state of the module. Init phase 0 lays it out in one allocation, together with everything
// that its spans refer to, and it is never freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "drive/core/model/configuration.h"
#include "drive/core/model/idle_message.h"
#include "drive/core/model/nc_fifo.h"
#include "drive/core/model/nc_mod.h"
#include "drive/core/model/nc_task.h"
#include "drive/core/model/net_trace_ring.h"
#include "drive/core/support/critical_section.h"
#include "drive/core/support/platform_functions.h"
#include "drive/tables/text_tables.h"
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
};

/// The manager's task class. Times are microseconds.
struct ManagerCycle {
    uint8_t task_class = 1;
    uint32_t time = 0;
    uint32_t max_time = 0;
    std::atomic<uint32_t> counter{0};  ///< Written by the NC application task.
    uint32_t system_time = 0;          ///< Written by the network driver or, with `own_time`, by that task.
    bool own_time = false;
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

/// The one multi-axis trace that may run at a time. Under "Krx10GlVarCritS".
struct MultiAxisTraceState {
    NcObj* running = nullptr;
    bool stop_requested = false;
    bool save_at_end = false;
};

struct nc_list {
    uint16_t version = 0;
    err_rec init_error;  ///< Of init phase 0. With one, phase 1 starts no task.
    bool simulation_target = false;
    bool plcopen_present = false;  ///< The module "krx10_mc" is on the target.

    NcConfigHead config{};
    ManagerFlags flags;
    std::span<PlkIf> plk_interfaces;
    std::span<HvlIf> hvl_interfaces;
    std::span<NcObjDepl> deployment;
    void* config_copy = nullptr;      ///< The configuration data, for motion libraries that ask for them.
    uint32_t* cnc_objects = nullptr;  ///< A count, then the handle of each axis that is enabled for a CNC system.

    std::span<NcMod> drives;   ///< Never empty. By interface, nodes ascending.
    std::span<NcObj> objects;  ///< Those of the drives, then the trace object and the manager object.
    NcMod global_drive;        ///< Stands behind the objects that belong to no drive.

    YtFunct yt;
    FileFunctions files;
    PowerlinkFunctions plk;
    ManagerLocks locks;
    ManagerTasks tasks;
    ManagerCycle cycle;
    ManagerStartup startup;
    net_trace trace;
    TransferQueue transfers;
    MultiAxisTraceState multi_axis_trace;

    etx_ele* text_tables = nullptr;  ///< A list, complete after init phase 0.
    etx_ele built_in_texts;

    NcMod& first_drive() const { return drives.front(); }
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
