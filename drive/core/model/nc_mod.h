// The record of one drive.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "drive/core/model/boot_records.h"
#include "drive/core/model/channels.h"
#include "drive/core/model/configuration.h"
#include "drive/core/model/nc_channel.h"
#include "drive/core/model/nc_obj.h"
#include "drive/core/model/net_trace_format.h"
#include "drive/include/drive_info.h"
#include "drive/include/entry_record.h"

namespace krx {

inline constexpr size_t kObjectsPerDrive = size_t{3} * kChannelsPerDrive;

/// How telegrams reach the drive.
enum class Transport : uint8_t { Powerlink = 0, InController = 1, Simulated = 2 };

enum class NetInitReachedStep : uint16_t {
    ReadBootState = 0,
    Reset = 100,
    Identify = 200,
    Download = 300,
    StartSystem = 400,
    CyclicOperation = 500,
    DefaultValues = 600,
    InitialParameters = 700,
    HardwareInfo = 750,
    Started = 800,
    QuickRestart = 900,  ///< Only ever a step to start from.
};

enum class BootState : uint16_t { Unknown = 0, BootLoader = 16, BootLoaderToReset = 17, System = 32 };

enum class TcNetInitState : uint16_t {
    AwaitCommands = 0,
    CheckNode = 100,
    AwaitBootState = 110,
    ChooseStep = 200,
    PostNetworkInit = 300,
    AwaitNetworkInit = 310,
    NoSystem = 400,
    CancelForRestart = 1000,
    AwaitCancelled = 1100,
    ReadyForRestart = 1200,
};

/// Times are microseconds.
struct DriveTiming {
    uint32_t cycle = 0;  ///< Of the task class that serves the drive.
    uint32_t max_cycle = 0;
    uint32_t max_delay = 0;  ///< `max_cycle` and two cycles.
    uint16_t cycles_per_100ms = 0;
    uint16_t cyclic_timeout = 0;  ///< Cycles until a cyclic request counts as unanswered.
    uint32_t network_cycle = 0;
    uint32_t multiplex_factor = 1;
};

/// What `set_net_phase` keeps. The idle task and the NC application task write it in turns; any task reads it.
struct DrivePhase {
    std::atomic<NetPhase> coarse{NetPhase::Stopped};  ///< Stopped, Reinitialising or Running.
    std::atomic<NetPhase> detailed{NetPhase::Stopped};
    std::atomic<bool> initialised{false};
    std::atomic<bool> drive_status{false};  ///< The drive is known to answer.
    std::atomic<bool> system_restarted{false};
    std::atomic<bool> cyclic_service{false};  ///< Chooses which data segments the network trace leaves out.
    std::atomic<bool> channel_usable{false};  ///< Lists may be sent through the I/O image.
    uint16_t status_bits = 0;
};

/// The idle task's while it starts the drive. The atomic members are also written by actions.
struct DriveBoot {
    enum class Prologue : uint8_t { None, Accepted, Excluded };
    static constexpr uint16_t kNothingTraced = 0xFFFF;

    err_rec error;  ///< Why the drive dropped out of the start-up.
    std::atomic<BootState> state{BootState::Unknown};
    std::atomic<NetInitReachedStep> reached_step{NetInitReachedStep::ReadBootState};
    std::atomic<bool> skip{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> was_running{false};
    std::atomic<bool> no_usable_system{false};  ///< The NC application task clears it when the node goes down.
    Prologue prologue = Prologue::None;  ///< This and `restore` are set by the NC application task, before a restart.
    bool restore = false;                ///< It keeps running through the restart.
    std::atomic<uint16_t> traced_node_state{kNothingTraced};  ///< Written by both tasks.

    bool had_init_error = false;  ///< When the start-up of all drives began.
    bool waiting = false;         ///< The current step has not finished for this drive.
    uint32_t live_sign_seen = 0;
    uint32_t timer_start = 0;                ///< Ticks.
    std::optional<uint32_t> general_status;  ///< As last traced.
    BootStateRead state_read;
    DriveFirmware firmware;
    DriveDownload download;
    BootCycPar list;
    HardwareSurvey survey;
};

/// What the start-up has learnt about the drive.
struct DriveIdentity {
    static constexpr uint8_t kUnknownType = 255;
    static constexpr uint8_t kInControllerType = 128;
    static constexpr uint8_t kSimulatedType = 129;

    uint8_t hardware_type = kUnknownType;
    uint8_t hardware_revision = 0;
    uint16_t system_version = 0;
    NcDriveInfo info{};
};

/// Where the idle task's lists stand on the parameter channels that they share with the high-priority commands of a
/// drive that runs on. Under "Krx10GlVarCritS": the idle task moves it on, and a command that it lets go sets
/// `lists_next`.
struct ListTurn {
    static constexpr uint8_t kNoChannel = 0xFF;
    uint8_t channel = kNoChannel;  ///< Of the lists' current request, while they have one.
    bool out = false;              ///< That request is in the frames, and its answer is yet to be taken.
    bool lists_next = false;       ///< A command went while the request waited, so the request goes before the next.
};

/// Brings one drive back while the others run.
struct DriveReinit {
    enum class Request : uint8_t { None = 0, Made = 1, Taken = 2 };
    enum class Handshake : uint8_t { Idle = 0, Posted = 1, Answered = 2 };
    static constexpr uint16_t kNothingTraced = 0xFFFF;

    BusyFlag busy{0};                                   ///< Claimed by an action, or set by the phase change.
    std::atomic<Request> request{Request::None};        ///< Made by an action, taken by the NC application task.
    NcAction action{};                                  ///< Written before `request`.
    std::atomic<Handshake> handshake{Handshake::Idle};  ///< Posted by the NC application task, ended by the idle task.
    std::atomic<TcNetInitState> state{TcNetInitState::AwaitCommands};
    std::atomic<uint32_t> delay{0};  ///< Cycles. The idle task writes it and `state` when a start-up ends.
    std::atomic<uint16_t> traced_state{kNothingTraced};
    bool was_running = false;  ///< Written before `request`.
    NetInitReachedStep start_step = NetInitReachedStep::ReadBootState;
    uint32_t stop_wait = 0;  ///< Cycles that the cancelling of commands has waited for stops to end.
    /// What the drive had taken has been ended for this loss. Set by the NC application task, cleared by the phase
    /// change that has the drive run again, while that task waits for the start-up.
    std::atomic<bool> given_up{false};
    /// The drive runs on through its restart, so its axes take stops while their other commands are refused. Set by
    /// the NC application task before it closes the objects; cleared when the drive runs, stops or is to be reset.
    std::atomic<bool> stops_pass{false};
    /// The idle task's start-up lists share the drive's parameter channels with the stops of its axes. Written by the
    /// idle task, under "Krx10GlVarCritS" together with `list_turn`.
    std::atomic<bool> lists_hold_channels{false};
    ListTurn list_turn;
};

/// The NC application task's, but for the two flags that the first queued action sets.
struct LiveSign {
    uint32_t word = 0;    ///< Written by the network driver; it changes with every frame from the drive.
    uint16_t limit = 0;   ///< Cycles that it may stand still.
    uint32_t misses = 0;  ///< Cycles that it has stood still. The idle task clears it before the drive runs.
    uint32_t seen = 0;    ///< `word` in the last cycle.
    bool loss_reported = false;
    std::atomic<bool> report_into_objects{false};
    std::atomic<bool> send_time{false};  ///< The drive is still to be told to supervise the controller.
};

/// The cyclic parameter channel through the I/O image.
struct DriveIoImage {
    static constexpr uint8_t kOwnTask = 0;

    bool enabled = false;
    uint8_t task_class = kOwnTask;    ///< That runs the channel; otherwise "Krx10NetCycSIOS" does.
    uint32_t ratio = 1;               ///< Cycles of the channel from one request to the next.
    uint32_t timeout = 0;             ///< Cycles of the channel without an answer.
    pl::NodeInfo place{};             ///< Of the drive's frames in the process image.
    std::atomic<bool> placed{false};  ///< Set by the idle task after `place`: the telegrams are copied from now on.
};

struct NcMod {
    nc_list* manager = nullptr;
    NcDriveKind kind{};
    uint8_t interface_index = 0;
    uint8_t node = 0;
    uint8_t bus = 0;  ///< The network driver's number of the interface.
    Transport transport = Transport::Powerlink;
    uint8_t task_class = 0;              ///< Of a virtual drive's interface.
    uint8_t channel_count = 0;           ///< Channels from this one on get no cyclic work.
    uint8_t deployed_channel_count = 0;  ///< Up to the last one with a deployed axis or virtual axis.
    Simulation simulation;
    NetworkInitSettings network_init;
    bool reserved_ids_allowed = false;       ///< For the PLCopen library to set.
    std::atomic<bool> trace_blocks{false};   ///< Downloaded sequences go into the network trace; set by an action.
    uint8_t objects_without_mapping = 0;     ///< Under "Krx10GlVarCritS".
    std::atomic<uint16_t> link_switches{0};  ///< Objects with a `link.request`. Written under "Krx10GlVarCritS".
    std::atomic<uint16_t> parallel_cams{0};  ///< Under way; counted by the drive-module objects' steps.
    err_rec init_error;                      ///< With one, the drive is never started.

    std::span<NcObj> objects;  ///< Three axes, three virtual axes, three drive modules.
    std::array<NcChannel, kChannelsPerDrive> channels;
    NcActionEntryRecord entries{};
    NetTraceIdents idents{};
    DriveTiming timing;
    DrivePhase phase;
    DriveBoot boot;
    DriveIdentity identity;
    DriveReinit reinit;
    LiveSign live_sign;
    DriveIoImage io_image;
    PlkNode plk;
    AcycChannel acyclic;

    bool is_virtual() const { return transport != Transport::Powerlink; }

    NcObj& axis(size_t channel) const { return objects[channel]; }
    NcObj& virtual_axis(size_t channel) const { return objects[kChannelsPerDrive + channel]; }
    NcObj& module(size_t channel) const { return objects[size_t{2} * kChannelsPerDrive + channel]; }
    std::span<NcObj> axes_and_virtual_axes() const { return objects.first(size_t{2} * kChannelsPerDrive); }

    NcChannel& channel_of(const NcObj& object) { return channels[object.channel]; }
};

}  // namespace krx
