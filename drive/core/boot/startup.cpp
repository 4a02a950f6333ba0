// The ladder for all drives, the ladder for one, and the rungs that they share.
#include "drive/core/boot/startup.h"

#include <algorithm>
#include <utility>

#include "drive/core/boot/boot_state.h"
#include "drive/core/boot/cyclic_identification.h"
#include "drive/core/boot/cyclic_operation.h"
#include "drive/core/boot/data_block_lists.h"
#include "drive/core/boot/hardware_survey.h"
#include "drive/core/boot/identification.h"
#include "drive/core/boot/initial_parameters.h"
#include "drive/core/boot/startup_records.h"
#include "drive/core/boot/startup_waits.h"
#include "drive/core/boot/sysmod_download.h"
#include "drive/core/boot/virtual_startup.h"
#include "drive/core/model/list_turns.h"
#include "drive/core/model/net_phase.h"
#include "drive/core/network/acyclic_channel.h"
#include "drive/core/network/acyclic_transport.h"
#include "drive/core/network/interface_setup.h"
#include "drive/core/network/io_image_task.h"
#include "drive/core/network/powerlink_driver.h"
#include "drive/core/network/virtual_interfaces.h"

namespace krx {
namespace {

using Step = NetInitReachedStep;

// Takes drives into cyclic operation, either all together or one alone. For all,
// `BasisInitPrologue` readies each drive before a restart, `BasisInitExecute` climbs step by step
// with the whole group, and `BasisInitEpilogue` settles what was left out. For one, `NetworkInit`
// enters a table of rungs at a given step and climbs until a rung answers false. Both ways share
// the rungs at the top, and a failure is left in `boot.error`. The flags `skip`, `restore` and
// `stop` in `boot` carry the decisions about a drive from one phase to the next.
constexpr uint32_t kAskForDrivesAgain = 5 * kTicksPerSecond;
constexpr uint32_t kQuickRestartSynchronTimeoutMs = 30'000;

// ---- Shared rungs. Those that answer false have left the reason in `boot.error`. ----

/// Makes a drive that is in its boot loader look as if it were not, so that it is reset like the others.
void force_reset_if_configured(NcMod& drive) {
    if (drive.manager->flags.has(ManagerFlags::kResetBootLoaderToo) && drive.boot.state == BootState::BootLoader) {
        drive.boot.state = BootState::BootLoaderToReset;
    }
}

void update_firmware(const DriveGroup& group) {
    transfer_ncsysmod(group, SysModKind::BootLoader);
    // A single drive may have dropped out during the first transfer, and then the system is not
    // sent. A group of several goes on for the sake of the others.
    if (group.single() && !group.includes(group.drives().front())) return;
    transfer_ncsysmod(group, SysModKind::System);
}

// The mapping is checked only if the first test finds no error.
bool system_can_start(NcMod& drive) {
    return !ncsys_error(drive) && plk_PDO_Mapping_defined_ok(drive);
}

/// The stops of a drive that runs on share its parameter channels with the lists of its restart, and the two take
/// turns on them.
class ChannelsForLists {
public:
    // Turns begin here and end in the destructor, so the life of the object marks exactly the
    // stretch in which lists use the channels. Callers put it in a block of its own wherever waits
    // or other accesses follow.
    explicit ChannelsForLists(const DriveGroup& group) : group_(group) { group_.each(begin_list_turns); }
    // Also for a drive that has dropped out of the group meanwhile.
    ~ChannelsForLists() {
        for (NcMod& drive : group_.drives()) end_list_turns(drive);
    }
    // A copy would end the turns a second time.
    ChannelsForLists(const ChannelsForLists&) = delete;
    ChannelsForLists& operator=(const ChannelsForLists&) = delete;

private:
    // Held by value, because most callers pass a temporary that is gone after the constructor.
    const DriveGroup group_;
};

/// A drive that runs on through its restart has its stops carried for as long as its system runs.
void keep_stops_only_while_running(NcMod& drive) {
    if (drive.boot.state != BootState::System || drive.boot.error.failed()) close_to_stops(drive);
}

bool enter_cyclic_operation(NcMod& drive) {
    // `reached_step` is set before the work, so that after a failure it names the rung that
    // failed. It moves to `DefaultValues` once the cyclic set-up has succeeded.
    drive.boot.reached_step = Step::CyclicOperation;
    set_net_phase(drive, NetPhase::CyclicSetup);
    if (!NetworkInit_InitCyclicPlkOperation(drive)) return false;
    NetworkInit_InitNcManDefaultValues(drive);
    drive.boot.reached_step = Step::DefaultValues;
    return true;
}

bool send_data_blocks(NcMod& drive) {
    drive.boot.reached_step = Step::InitialParameters;
    set_net_phase(drive, NetPhase::InitialParameters);
    return transfer_dbl_mod_dat(drive);
}

void enter_hardware_survey(NcMod& drive) {
    drive.boot.reached_step = Step::HardwareInfo;
    set_net_phase(drive, NetPhase::HardwareInfo);
}

bool enter_operation(NcMod& drive) {
    // The phase `Running` is given only after this test, for the ladders, the quick restart and
    // restored drives alike.
    if (!system_still_runs(drive)) return false;
    set_net_phase(drive, NetPhase::Running);
    return true;
}

// ---- All drives ----

void SetNetInitReachedStepAllNcMod(nc_list& manager, Step step) {
    DriveGroup(manager).each([=](NcMod& drive) { drive.boot.reached_step = step; });
}

void start_interfaces(nc_list& manager) {
    for (size_t index = 0; index < manager.plk_interfaces.size(); ++index) {
        // Fresh for each interface, so one that fails neither stops the others nor passes its
        // error on to their drives.
        err_rec status;
        if (nc_net_if_init(manager, status, index)) continue;
        for (NcMod& drive : drives_of(manager, index)) {
            // The earlier error is kept, as it came first.
            if (!drive.init_error.failed()) drive.init_error = status;
        }
    }
}

/// A failure becomes the init error of the drives that it concerns.
void set_up_once(nc_list& manager) {
    // Comes before the interfaces are started, so these drives are already marked as skipped when
    // the later steps run.
    for (NcMod& drive : manager.drives) {
        if (drive.network_init.basis_init_off) drive.boot.skip = true;
    }
    HVL_NcCfg_SpecialPar_Info(manager);
    start_interfaces(manager);
    install_io_image_tasks(manager);
    start_virtual_libraries(manager);
}

/// Init errors that arise here are published like start-up errors. Earlier ones have been reported already.
void connect_to_networks(nc_list& manager, BasisInitState request) {
    // Noted before anything is set up, since this is what tells new errors from old ones at the
    // end. A drive that fails in `start_interfaces` gets its init error copied to `boot.error`;
    // one that had failed before does not.
    for (NcMod& drive : manager.drives) drive.boot.had_init_error = drive.init_error.failed();
    if (request == BasisInitState::FirstStart) set_up_once(manager);
    nc_net_GetPlActionIdentAllNcMod(manager);
    nc_net_AcycOpenAllNcMod(manager);
    for (NcMod& drive : manager.drives) {
        if (drive.init_error.failed() && !drive.boot.had_init_error) drive.boot.error = drive.init_error;
    }
}

/// Drives were asked, and not one has answered or is left running.
bool all_drives_silent(const nc_list& manager) {
    const auto silent = [](const NcMod& drive) { return drive.boot.state_read.failed && !drive.boot.skip; };
    // A skipped drive without an init error counts as present. With two silent drives and one such
    // drive the answer is therefore false. If every drive has an init error and none was asked in
    // vain, it is false too, so nobody waits for them.
    const auto present = [&](const NcMod& drive) { return !silent(drive) && !drive.init_error.failed(); };
    return std::ranges::any_of(manager.drives, silent) && std::ranges::none_of(manager.drives, present);
}

/// A drive that is to keep running through the restart may have been switched off and on just before it, too late for
/// the loss of its frames to show. Its boot state is read with the others', and one whose system no longer runs is
/// started like a drive that was stopped.
void keep_restored_drives_that_run(nc_list& manager) {
    for (NcMod& drive : manager.drives) {
        DriveBoot& boot = drive.boot;
        if (boot.restore) {
            // `skip` follows `restore`: a drive that still runs is left out again, and one that
            // does not joins the normal start. The test below sees the new value, so the stops of
            // the latter are closed as well.
            boot.restore = boot.state == BootState::System && !boot.error.failed();
            boot.skip = boot.restore;
        }
        if (!boot.restore) keep_stops_only_while_running(drive);
    }
}

void find_drives(nc_list& manager) {
    show_progress(manager, NetPhase::ReadingBootState);
    for (;;) {
        for (NcMod& drive : manager.drives) {
            // Only an error that came from a failed read is cleared before asking again. Errors
            // with another cause stay.
            if (std::exchange(drive.boot.state_read.failed, false)) drive.boot.error = {};
            if (drive.boot.restore) {
                drive.boot.skip = false;  // Until its boot state has been read.
            } else if (!drive.boot.skip) {
                set_net_phase(drive, NetPhase::ReadingBootState);
            }
        }
        ReadBootStateAllNcMod(manager, kBootTimeout);
        keep_restored_drives_that_run(manager);
        // Without `wait_for_drives` there is one round. With it, the question is repeated about
        // every five seconds, without a limit, until at least one drive is present or none counts
        // as silent.
        if (manager.config.wait_for_drives == 0 || !all_drives_silent(manager)) return;
        nc_wait_ticks(kAskForDrivesAgain);
    }
}

void reset_drives(nc_list& manager) {
    SetNetInitReachedStepAllNcMod(manager, Step::Reset);
    TestKorvexResetAfterNcSysDL_AllNcMod(manager);
    // With this flag the drives keep the boot state that was read, and nothing below is done.
    if (manager.flags.has(ManagerFlags::kNoSoftwareReset)) return;
    // Has to come before the change of state, which would otherwise meet the real state of a drive
    // in its boot loader.
    DriveGroup(manager).each(force_reset_if_configured);
    if (ChangeBootStateAllNcMod(manager, {BootState::BootLoader})) read_boot_states_after_reset(manager);
}

void identify_drives(nc_list& manager) {
    BootCycPar_GetNcSysModDat_Enable_AllNcMod(manager);
    GetNcSysModDat_Acyclic_AllNcMod(manager, IdentificationPass::First);
    {
        // The block ends the turns on the channels before the second acyclic pass begins.
        const ChannelsForLists lists{DriveGroup(manager)};
        BootCycPar_GetNcSysModDat_AllNcMod(manager);
    }
    GetNcSysModDat_Acyclic_AllNcMod(manager, IdentificationPass::AfterCyclicRead);
}

void stop_drives_left_behind(nc_list& manager) {
    const DriveGroup group(manager);
    for (NcMod& drive : manager.drives) {
        // Restored drives get their phase in the epilogue, and so do those with `stop` set, which
        // the next line leaves alone.
        if (drive.boot.restore || group.includes(drive)) continue;
        if (!drive.boot.stop) set_net_phase(drive, NetPhase::Stopped);
        if (drive.boot.error.failed()) drive.boot.state = BootState::Unknown;
    }
}

void start_systems(nc_list& manager) {
    // The step is raised only for drives that can start, so for the others it keeps naming the
    // earlier rung.
    DriveGroup(manager).each([](NcMod& drive) {
        if (system_can_start(drive)) drive.boot.reached_step = Step::StartSystem;
    });
    show_progress(manager, NetPhase::ChangingToSystem);
    if (ChangeBootStateAllNcMod(manager, {BootState::System})) ReadBootStateAllNcMod(manager, kBootTimeout);
    TestBootStateAllNcMod(manager, BootState::System);
    // Cyclic communication comes first, and after it the parameter access that the next steps
    // need. Running out of time in either wait gives a warning and the start goes on.
    WaitForState_AllNcMod(manager, WaitPlkCycCommEnable);
    WaitNcSysParEnableAllNcMod(manager);
}

void set_up_drives(nc_list& manager) {
    const DriveGroup group(manager);
    show_progress(manager, NetPhase::CyclicSetup);
    group.each(enter_cyclic_operation);
    // Default values are sent after this wait. A drive that is not synchronous by then has been
    // given a warning, and is not held back by the wait itself.
    WaitDriveSynchronAllNcMod(manager);
    {
        const ChannelsForLists lists(group);
        BootCycPar_InitKorvexDefaultValues_AllNcMod(manager);
    }

    show_progress(manager, NetPhase::InitialParameters);
    group.each(send_data_blocks);
    {
        const ChannelsForLists lists(group);
        KrxParInit_transfer_par_AllNcMod(manager);
    }
    // The lists have given the channels back before the drives are asked whether they are still
    // busy.
    WaitNcSysParEnableAllNcMod(manager);

    show_progress(manager, NetPhase::HardwareInfo);
    group.each(enter_hardware_survey);
    // Needs no block, because nothing follows the survey that would have to wait for the channels.
    const ChannelsForLists lists(group);
    KrxHwInfo_AllNcMod(manager);
}

void release_drives(nc_list& manager) {
    DriveGroup(manager).each(enter_operation);
    for (NcMod& drive : manager.drives) {
        // Covers drives that were skipped from the outset. Those with `restore` or `stop` set are
        // left to the epilogue.
        if (!drive.boot.skip || drive.boot.restore || drive.boot.stop) continue;
        set_net_phase(drive, NetPhase::Stopped);
        drive.boot.state = BootState::Unknown;
    }
}

// ---- One drive ----

bool read_boot_state(NcMod& drive) {
    drive.boot.reached_step = Step::ReadBootState;
    // Cleared before reading, so that a failed read does not leave the old state behind. The stops
    // are then closed too, because the state is not `System`.
    drive.boot.state = BootState::Unknown;
    const bool read = ReadBootStateStepFunction(drive);
    keep_stops_only_while_running(drive);
    return read;
}

bool reset(NcMod& drive) {
    delete_krx_hw_inf_nc_mod(drive);
    drive.boot.reached_step = Step::Reset;
    TestKorvexResetAfterNcSysDL_NcMod(drive);
    if (drive.boot.error.failed()) return false;

    if (drive.manager->flags.has(ManagerFlags::kNoSoftwareReset)) {
        if (!ReadBootStateStepFunction(drive)) return false;
        // Without a reset the drive may still be running its system, so the state just read
        // decides whether its stops stay open.
        keep_stops_only_while_running(drive);
    } else {
        force_reset_if_configured(drive);
        if (!ChangeBootState(drive, {BootState::BootLoader})) return false;
    }
    // `BasisInitExecute` gives up after identification if this is not set, and clears it only for
    // `RestartAll`.
    drive.manager->startup.needed = true;
    set_net_phase(drive, NetPhase::InBootLoader);
    return true;
}

bool identify(NcMod& drive) {
    drive.boot.reached_step = Step::Identify;
    // Tried from left to right: a virtual drive has nothing to read, and parameters are the
    // fallback if the first way fails.
    return drive.is_virtual() || read_korvex_ident_data(drive) || identify_by_parameters(drive);
}

bool download(NcMod& drive) {
    drive.boot.reached_step = Step::Download;
    if (!drive.is_virtual()) update_firmware(DriveGroup(drive));
    // The transfer returns nothing, so its failure is found in `boot.error`.
    return !drive.boot.error.failed() && system_can_start(drive);
}

bool start_system(NcMod& drive) {
    drive.boot.reached_step = Step::StartSystem;
    return ChangeBootState(drive, {BootState::System});
}

bool connect(NcMod& drive) {
    drive.boot.reached_step = Step::CyclicOperation;
    WaitForState_NcMod(drive, WaitPlkCycCommEnable);
    // Emptied so that the first general status read after the restart is traced even if it equals
    // the last one.
    drive.boot.general_status.reset();
    return WaitNcSysParEnable(drive, nc_ticks()) && enter_cyclic_operation(drive);
}

// A missing synchronisation gives a warning and does not end the ladder; the result of sending the
// default values does.
bool send_defaults(NcMod& drive) {
    drive.boot.reached_step = Step::DefaultValues;
    WaitDriveSynchron(drive, kSynchronTimeoutMs);
    const ChannelsForLists lists{DriveGroup(drive)};
    return BootCycPar_InitKorvexDefaultValues_NcMod(drive);
}

bool send_parameters(NcMod& drive) {
    if (!send_data_blocks(drive)) return false;
    {
        const ChannelsForLists lists{DriveGroup(drive)};
        KrxParInit_transfer_par_NcMod(drive);
    }
    return WaitNcSysParEnable(drive, nc_ticks());
}

// Answers true in any case, so the drive is released whatever the survey has found.
bool survey(NcMod& drive) {
    enter_hardware_survey(drive);
    const ChannelsForLists lists{DriveGroup(drive)};
    KrxHwInfo_NcMod(drive);
    return true;
}

bool release(NcMod& drive) {
    return enter_operation(drive);
}

// One entry of the ladder: the step at which a start can enter, and the function to run. False
// from `climb` ends the start.
struct Rung {
    Step step;
    bool (*climb)(NcMod& drive);
};

// The order is the order of execution. A start from `Download` runs seven rungs, from `download`
// to `release`, and leaves out the first three. `QuickRestart` has no entry, because `NetworkInit`
// handles it before it searches here.
constexpr Rung kSingleDriveLadder[] = {
    {Step::ReadBootState, read_boot_state},
    {Step::Reset, reset},
    {Step::Identify, identify},
    {Step::Download, download},
    {Step::StartSystem, start_system},
    {Step::CyclicOperation, connect},
    {Step::DefaultValues, send_defaults},
    {Step::InitialParameters, send_parameters},
    {Step::HardwareInfo, survey},
    {Step::Started, release},
};

bool survey_quickly(NcMod& drive) {
    const ChannelsForLists lists{DriveGroup(drive)};
    // A read that fails ends the quick restart before the survey is begun.
    if (!BootCycPar_ReadParTestCycComm(drive)) return false;
    KrxHwInfo_NcMod(drive);
    return true;
}

/// For a drive that was only cut off: its system has kept running, and has all its parameters.
void restart_quickly(NcMod& drive) {
    WaitForState_NcMod(drive, WaitPlkCycCommEnable);
    WaitDriveSynchron(drive, kQuickRestartSynchronTimeoutMs);
    // Either failure leaves its reason in `boot.error`, which `NetworkInit` hands out. That is
    // also why the result of `enter_operation` can be dropped.
    if (!WaitNcSysParEnable(drive, nc_ticks()) || !survey_quickly(drive)) return;
    (void)enter_operation(drive);
}

}  // namespace

void BasisInitExecute(nc_list& manager, BasisInitState request) {
    if (request == BasisInitState::FirstStart) {
        trace_controller(manager);
        if (manager.cycle.own_time && manager.cycle.task_class == 1) nwc_init_tc1_output_synchron(manager);
    }
    // The trace records above are written even if the manager itself has failed.
    if (manager.init_error.failed()) return;
    // Cleared for a restart of all, so that it has to be set again on the way for the second half
    // to run. With `RestartStopped` an earlier mark is kept.
    if (request == BasisInitState::RestartAll) manager.startup.needed = false;

    connect_to_networks(manager, request);
    find_drives(manager);
    reset_drives(manager);
    identify_drives(manager);
    stop_drives_left_behind(manager);
    // If no start is needed the drives are already settled: the ones left behind were given their
    // phase just before.
    if (!manager.startup.needed) return;

    update_firmware(DriveGroup(manager));
    start_systems(manager);
    set_up_drives(manager);
    release_drives(manager);
}

void BasisInitEpilogue(nc_list& manager, BasisInitState request) {
    for (NcMod& drive : manager.drives) {
        DriveBoot& boot = drive.boot;
        // A stop request is used up here. Clearing `skip` lets the drive take part in the next
        // start again.
        if (boot.stop) {
            boot.skip = false;
            boot.stop = false;
            set_net_phase(drive, NetPhase::Stopped);
            acyc_abandon(drive);
        }
        // A first start has no prologue, and an excluded drive was not cancelled, so neither has a
        // reinit state to bring back.
        if (request != BasisInitState::FirstStart && boot.prologue != DriveBoot::Prologue::Excluded) {
            // One that has stopped since is published with the start-up's errors, and is started on its own.
            if (std::exchange(boot.restore, false)) {
                boot.skip = false;
                (void)enter_operation(drive);
            }
            drive.reinit.state = TcNetInitState::AwaitCommands;
            drive.reinit.handshake = DriveReinit::Handshake::Idle;
            restart_reinit_delay(drive);
        }
        // Back to `None`, so that the next restart decides afresh about each drive.
        boot.prologue = DriveBoot::Prologue::None;
    }
}

Progress BasisInitPrologue(NcMod& drive, BasisInitState request) {
    using Prologue = DriveBoot::Prologue;
    DriveBoot& boot = drive.boot;
    if (boot.prologue == Prologue::Excluded) return Progress::Finished;
    // From the second call on this is just a poll: the drive is finished when its reinit state has
    // reached `ReadyForRestart`.
    if (boot.prologue == Prologue::Accepted) {
        return drive.reinit.state == TcNetInitState::ReadyForRestart ? Progress::Finished : Progress::Running;
    }

    // A running drive stays untouched when only stopped ones are restarted. It gets `skip` and
    // `restore`, passes the exclusion below because of `restore`, is accepted, and returns
    // `Running` in this first call.
    if (request == BasisInitState::RestartStopped && boot.was_running && !boot.skip && !drive.init_error.failed()) {
        boot.skip = true;
        boot.restore = true;
    }
    if (drive.init_error.failed() || (boot.skip && !boot.restore)) {
        boot.prologue = Prologue::Excluded;
        return Progress::Finished;
    }
    // Set together with `CancelForRestart`, so the cancelling is asked for once and later cycles
    // only wait for it.
    boot.prologue = Prologue::Accepted;
    boot.error = {};
    drive.reinit.state = TcNetInitState::CancelForRestart;
    drive.phase.coarse = NetPhase::Reinitialising;
    NetworkInit_ResetUserStatusNcMod(drive);
    return Progress::Running;
}

err_rec NetworkInit(NcMod& drive, NetInitReachedStep start) {
    drive.boot.error = {};
    if (start == Step::QuickRestart) {
        restart_quickly(drive);
    } else {
        const Rung* rung = std::ranges::find(kSingleDriveLadder, start, &Rung::step);
        while (rung != std::end(kSingleDriveLadder) && rung->climb(drive)) ++rung;
    }
    // The reason is moved out, so that it is reported once and does not stay with the drive.
    return std::exchange(drive.boot.error, {});
}

}  // namespace krx
