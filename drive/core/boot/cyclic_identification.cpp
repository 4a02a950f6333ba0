// Reads about both system modules with one list of cyclic requests. Virtual drives never come here.
#include "drive/core/boot/cyclic_identification.h"

#include "drive/core/boot/boot_cyc_par.h"
#include "drive/core/boot/cyclic_operation.h"
#include "drive/core/boot/identification.h"
#include "drive/core/boot/node_state.h"
#include "drive/core/boot/startup_waits.h"

namespace krx {
namespace {

using Phase = BootCycPar::Phase;

bool loader_has_cyclic_channel(const NcMod& drive) {
    const uint32_t status = drive.boot.state_read.node_status;
    if (status == pl::kNodeStatusUnknown || status == pl::kNodeStatusAcyclicLoader) return false;
    const NcChannel& channel = drive.channels.front();
    const PdoMapping& mapping = channel.mapping;
    return channel.enabled && mapping.out_telegram.length != 0 && mapping.in_telegram.length != 0 &&
           mapping.in_status.length != 0;
}

/// Opens the module, and leaves its read access where it tells about the hardware.
void add_module_requests(BootCycParBuilder& list, DriveFirmware& firmware, SysModKind kind) {
    SysModIdentity& identity = firmware.of(kind).identity;
    list.write(DrvParId::AbortRead)
        .read(module_parameter(kind), identity.length)
        .read(DrvParId::ModuleVersion, identity.version)
        .read(DrvParId::ModuleDateTime, identity.date)
        .write(DrvParId::ModuleSection, uint32_t{0})
        .write(DrvParId::ReadOffset, kModuleHardwareOffset);
}

Phase after_synchronisation(NcMod& drive) {
    err_rec& error = drive.boot.error;
    if (!error.failed()) return Phase::Transfer;
    if (error.number == NcErrorNumber::DriveNotSynchronous) {
        error = {};
        drive.boot.firmware.cyclic_read_failed = true;
    }
    return Phase::Finished;
}

void evaluate(NcMod& drive) {
    DriveFirmware& firmware = drive.boot.firmware;
    err_rec& error = drive.boot.error;
    if (error.par_id == DrvParId::SystemModule && error.number == NcErrorNumber::DriveBlockNotAvailable) {
        firmware.system.state = DrvSysMod::State::Absent;
        error = {};
    } else if (error.failed()) {
        return;
    } else {
        firmware.system.state = DrvSysMod::State::Read;
        trace_module_hardware(drive, firmware.system_hardware);
    }
    firmware.boot_loader.state = DrvSysMod::State::Read;
    drive.identity.hardware_type = firmware.boot_loader_hardware[kModuleHardwareType];
    drive.identity.hardware_revision = firmware.boot_loader_hardware[kModuleHardwareRevision];
    drive.boot.reached_step = NetInitReachedStep::Download;
    init_ncmod_max_channel(drive);
}

}  // namespace

bool BootCycPar_GetNcSysModDat_Enable_NcMod(NcMod& drive) {
    drive.boot.firmware.read_cyclically = false;
    if (drive.is_virtual() || drive.manager->flags.has(ManagerFlags::kNoCyclicModuleDataRead)) return true;
    if (!loader_has_cyclic_channel(drive)) return true;

    WaitForState_NcMod(drive, WaitPlkCycCommEnable);
    if (get_plState_and_write_change_into_net_trace(drive) != pl::NodeState::Cyclic) return true;

    drive.channel_count = 1;
    drive.boot.firmware.read_cyclically = NetworkInit_InitCyclicPlkOperation(drive);
    return drive.boot.firmware.read_cyclically;
}

void BootCycPar_GetNcSysModDat_Enable_AllNcMod(nc_list& manager) {
    DriveGroup(manager).each(BootCycPar_GetNcSysModDat_Enable_NcMod);
}

void BootCycPar_GetNcSysModDat_NcMod_Init(NcMod& drive) {
    DriveFirmware& firmware = drive.boot.firmware;
    firmware.boot_loader = firmware.system = {};

    BootCycParBuilder list(drive.boot.list);
    list.write(DrvParId::AbortWrite);
    add_module_requests(list, firmware, SysModKind::BootLoader);
    list.ask(DrvParId::ReadRemaining).read(DrvParId::ReadSegment, firmware.boot_loader_hardware);
    add_module_requests(list, firmware, SysModKind::System);
    list.read(DrvParId::ReadSegment, firmware.system_hardware).write(DrvParId::AbortRead);
}

Progress BootCycPar_GetNcSysModDat_NcMod_Execute(NcMod& drive) {
    BootCycPar& list = drive.boot.list;
    switch (list.phase) {
        case Phase::Start:
            drive.boot.general_status.reset();
            drive.channels.front().status_watch.previous = StatusWatch::kNothingTraced;
            drive.boot.timer_start = nc_ticks();
            list.phase = Phase::Synchronise;
            break;
        case Phase::Synchronise:
            if (BootCycPar_WaitDriveSynchron(drive, list, drive.boot.error) == Progress::Running) break;
            list.phase = after_synchronisation(drive);
            break;
        case Phase::Transfer:
            if (BootCycParTransfer(drive, list, drive.boot.error) == Progress::Running) break;
            evaluate(drive);
            list.phase = Phase::Finished;
            break;
        case Phase::Finished: break;
    }
    return list.phase == Phase::Finished ? Progress::Finished : Progress::Running;
}

void BootCycPar_GetNcSysModDat_AllNcMod(nc_list& manager) {
    const DriveGroup group(manager);
    group.each([](NcMod& drive) {
        if (drive.boot.firmware.read_cyclically) BootCycPar_GetNcSysModDat_NcMod_Init(drive);
    });
    group.in_turns(0, [](NcMod& drive) {
        if (!drive.boot.firmware.read_cyclically) return Progress::Finished;
        return BootCycPar_GetNcSysModDat_NcMod_Execute(drive);
    });
}

}  // namespace krx
