// The two acyclic ways of identifying a drive, and what follows from its answers.
#include "drive/core/boot/identification.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "drive/core/boot/boot_state.h"
#include "drive/core/model/error_records.h"
#include "drive/core/model/net_phase.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/block_transfer.h"
#include "drive/core/support/text.h"

namespace krx {
namespace {

constexpr uint8_t kOldestType = 1;
constexpr uint8_t kFirstTypeWithTwoChannels = 5;
constexpr uint8_t kFirstTypeWithThreeChannels = 12;

// These boot loaders run on the oldest hardware only, and know no sections.
constexpr uint16_t kFirstSectionlessLoader = 1152;
constexpr uint16_t kLastSectionlessLoader = 1156;

struct IdentifiedModule {
    uint32_t length;
    uint16_t version;
    std::array<uint8_t, 6> date;
};

/// The start of the identification block; a newer drive may append to it.
struct IdentificationBlock {
    uint8_t hardware_type;
    uint8_t hardware_revision;
    uint16_t reserved;
    IdentifiedModule system;
    IdentifiedModule boot_loader;
};
static_assert(sizeof(IdentificationBlock) == 28 && offsetof(IdentificationBlock, boot_loader) == 16);

void trace_byte(NcMod& drive, NetTraceCode code, uint8_t value) {
    write_info_net_trace_pardat1B(drive, TraceScope::Drive, 0, 0, code, value);
}

void trace_date(NcMod& drive, Bytes date) {
    write_info_net_trace_pardat6B(drive, TraceScope::Drive, 0, 0, net_trace_code(DrvParId::ModuleDateTime), date);
}

void trace_version(NcMod& drive, uint16_t version) {
    write_info_net_trace(drive, 0, 0, net_trace_code(DrvParId::ModuleVersion), version);
}

// ---- The identification block ----

std::optional<IdentificationBlock> read_identification_block(NcMod& drive) {
    err_rec ignored;
    IdentificationBlock block{};
    const auto length = read_block(AcycAccess(drive, ignored), DrvParId::IdentificationData, mutable_bytes_of(block),
                                   {.past_warnings = false});
    if (!length || *length < sizeof(block)) return std::nullopt;
    drive.identity.hardware_type = block.hardware_type;
    drive.identity.hardware_revision = block.hardware_revision;
    return block;
}

DrvSysMod init_korvex_ident_data_drv_sys(const IdentifiedModule& data) {
    if (data.length == 0 || data.version == 0) return {.state = DrvSysMod::State::Absent};
    DrvSysMod module{.identity = {data.length, data.version}, .state = DrvSysMod::State::Read};
    std::copy_n(data.date.begin(), module.identity.date.size(), module.identity.date.begin());
    return module;
}

DrvSysMod copy_korvex_ident_data_kxmod(NcMod& drive, const IdentificationBlock& block, SysModKind kind) {
    const IdentifiedModule& data = kind == SysModKind::BootLoader ? block.boot_loader : block.system;
    write_info_net_trace_pardat4B(drive, TraceScope::Drive, 0, 0, net_trace_code(module_parameter(kind)), data.length);
    trace_version(drive, data.version);
    trace_date(drive, data.date);
    return init_korvex_ident_data_drv_sys(data);
}

// ---- Parameter by parameter ----

/// Reads from section 0 of the module that is open. Nothing, with an empty status, from the oldest hardware.
std::optional<ParData> read_module_hardware(const AcycAccess& access) {
    if (!access.write(DrvParId::ModuleSection, uint32_t{0})) {
        if (access.status().number == NcErrorNumber::DriveInvalidParameterId) {
            access.drive().identity.hardware_type = kOldestType;
            access.status() = {};
        }
        return std::nullopt;
    }
    if (!access.write(DrvParId::ReadOffset, kModuleHardwareOffset)) return std::nullopt;
    const auto remaining = access.read<uint32_t>(DrvParId::ReadRemaining);
    if (!remaining) return std::nullopt;
    return access.read<ParData>(next_segment(Access::Read, *remaining).par_id);
}

void read_drv_sysmod_dat_bsl_nc_hw_ver(const AcycAccess& access, uint16_t loader_version) {
    DriveIdentity& identity = access.drive().identity;
    identity.hardware_type = DriveIdentity::kUnknownType;
    if (loader_version >= kFirstSectionlessLoader && loader_version <= kLastSectionlessLoader) {
        identity.hardware_type = kOldestType;
    } else if (const auto hardware = read_module_hardware(access)) {
        identity.hardware_type = (*hardware)[kModuleHardwareType];
        identity.hardware_revision = (*hardware)[kModuleHardwareRevision];
    }
}

void read_drv_sysmod_dat_sys_nc_hw_ver(const AcycAccess& access) {
    if (access.drive().boot.firmware.boot_loader.identity.version <= kLastSectionlessLoader) return;
    if (const auto hardware = read_module_hardware(access)) trace_module_hardware(access.drive(), *hardware);
}

bool read_and_keep(NcMod& drive, SysModKind kind) {
    DrvSysMod& module = drive.boot.firmware.of(kind);
    if (read_drv_sysmod_dat(drive, kind, module, drive.boot.error)) return true;
    module.error = drive.boot.error;
    return false;
}

// ---- All drives ----

void identify_in_all_drive_start(NcMod& drive) {
    if (identify_by_parameters(drive)) drive.boot.reached_step = NetInitReachedStep::Download;
}

void first_pass(NcMod& drive) {
    nc_list& manager = *drive.manager;
    if (!manager.flags.has(ManagerFlags::kNoSoftwareReset) && drive.boot.state != BootState::BootLoader) {
        drive.boot.error = wrong_boot_state(drive, BootState::BootLoader);
        return;
    }
    drive.boot.reached_step = NetInitReachedStep::Identify;
    manager.startup.needed = true;
    set_net_phase(drive, NetPhase::InBootLoader);
    show_progress(manager, NetPhase::InBootLoader);

    if (!drive.is_virtual() && read_korvex_ident_data(drive)) {
        drive.boot.firmware.read_cyclically = false;
    } else if (!drive.boot.firmware.read_cyclically) {
        identify_in_all_drive_start(drive);
    }
}

void second_pass(NcMod& drive) {
    DriveFirmware& firmware = drive.boot.firmware;
    if (std::exchange(firmware.cyclic_read_failed, false) && firmware.read_cyclically) {
        identify_in_all_drive_start(drive);
    }
}

// ---- Channels ----

/// One more than the highest of the first `limit` channels that has the property, or `limit` when none has.
uint8_t count_up_to_last(const NcMod& drive, uint8_t limit, bool NcChannel::*property) {
    for (uint8_t count = limit; count > 0; --count) {
        if (drive.channels[count - 1].*property) return count;
    }
    return limit;
}

/// A simulated drive has just the channels that the project uses.
uint8_t settle_simulated_channels(NcMod& drive) {
    if (std::ranges::none_of(drive.channels, &NcChannel::deployed)) return drive.channel_count;
    for (NcChannel& channel : drive.channels) channel.enabled = channel.enabled && channel.deployed;
    return count_up_to_last(drive, kChannelsPerDrive, &NcChannel::deployed);
}

uint8_t hardware_channel_count(NcMod& drive) {
    if (drive.transport == Transport::Simulated) return settle_simulated_channels(drive);
    const uint8_t type = drive.identity.hardware_type;
    if (drive.is_virtual() || type < kFirstTypeWithTwoChannels) return 1;
    return type < kFirstTypeWithThreeChannels ? 2 : kChannelsPerDrive;
}

void write_err_rec_if_nc_object_in_WQ_Project(NcObj& object, const err_rec& record) {
    if (!object.access.allocated && object.deployment == nullptr) return;
    write_err_rec(object, record);
    object.missing_channel = MissingChannelReport::Done;
}

// ---- The operating system ----

void enter_ncsys_version_into_ncobj(NcMod& drive) {
    drive.identity.system_version = drive.boot.firmware.system.identity.version;
    for (const NcObj& object : drive.objects) object.header().drive_version = drive.identity.system_version;
}

bool target_lacks_system_for(const NcMod& drive) {
    return drive.manager->startup.system_on_target && !drive.boot.firmware.system_available;
}

bool refuse_system(NcMod& drive, NcErrorNumber number, uint32_t info) {
    drive.boot.error = {.number = target_lacks_system_for(drive) ? NcErrorNumber::NoSystemForHardware : number,
                        .info = info};
    drive.boot.no_usable_system = true;
    return true;
}

}  // namespace

void trace_module_hardware(NcMod& drive, const ParData& hardware) {
    trace_byte(drive, NetTraceCode::ModuleHardwareType, hardware[kModuleHardwareType]);
    trace_byte(drive, NetTraceCode::ModuleHardwareRevision, hardware[kModuleHardwareRevision]);
}

bool read_korvex_ident_data(NcMod& drive) {
    const auto block = read_identification_block(drive);
    if (!block) return false;
    trace_byte(drive, NetTraceCode::DriveHardwareType, block->hardware_type);
    trace_byte(drive, NetTraceCode::DriveHardwareRevision, block->hardware_revision);
    for (const SysModKind kind : {SysModKind::System, SysModKind::BootLoader}) {
        drive.boot.firmware.of(kind) = copy_korvex_ident_data_kxmod(drive, *block, kind);
    }
    init_ncmod_max_channel(drive);
    return true;
}

bool read_korvex_ident_data(NcMod& drive, SysModKind kind, DrvSysMod& module) {
    const auto block = read_identification_block(drive);
    if (!block) return false;
    module = copy_korvex_ident_data_kxmod(drive, *block, kind);
    init_ncmod_max_channel(drive);
    return true;
}

bool read_drv_sysmod_dat(NcMod& drive, SysModKind kind, DrvSysMod& module, err_rec& status) {
    const AcycAccess access(drive, status);
    module = {};
    SysModIdentity& identity = module.identity;
    if (!access.read(module_parameter(kind), mutable_bytes_of(identity.length))) {
        if (status.number != NcErrorNumber::DriveBlockNotAvailable) return false;
        module.state = DrvSysMod::State::Absent;
        status = {};
        return true;
    }
    if (!access.read(DrvParId::ModuleVersion, mutable_bytes_of(identity.version))) return false;
    if (!drive.is_virtual()) {
        if (!access.read(DrvParId::ModuleDateTime, identity.date)) return false;
        if (kind == SysModKind::BootLoader) {
            read_drv_sysmod_dat_bsl_nc_hw_ver(access, identity.version);
        } else {
            read_drv_sysmod_dat_sys_nc_hw_ver(access);
        }
    }
    if (!access.write(DrvParId::AbortRead)) return false;
    module.state = DrvSysMod::State::Read;
    return true;
}

bool abort_drv_block_access(NcMod& drive, err_rec& status) {
    const AcycAccess access(drive, status);
    return access.write(DrvParId::AbortWrite) && access.write(DrvParId::AbortRead);
}

bool identify_by_parameters(NcMod& drive) {
    if (!abort_drv_block_access(drive, drive.boot.error) || !read_and_keep(drive, SysModKind::BootLoader) ||
        !read_and_keep(drive, SysModKind::System) || drive.boot.error.failed()) {
        return false;
    }
    if (drive.is_virtual()) {
        drive.identity.hardware_type =
            drive.transport == Transport::Simulated ? DriveIdentity::kSimulatedType : DriveIdentity::kInControllerType;
        trace_byte(drive, NetTraceCode::ModuleHardwareType, drive.identity.hardware_type);
    }
    init_ncmod_max_channel(drive);
    return true;
}

void GetNcSysModDat_Acyclic_AllNcMod(nc_list& manager, IdentificationPass pass) {
    for (NcMod& drive : manager.drives) {
        if (drive.boot.skip && !drive.boot.restore) drive.boot.state = BootState::Unknown;
    }
    DriveGroup(manager).each(pass == IdentificationPass::First ? first_pass : second_pass);
}

void init_ncmod_max_channel(NcMod& drive) {
    const uint8_t count = hardware_channel_count(drive);
    for (NcObj& object : drive.objects) {
        if (object.channel < count) continue;
        write_err_rec_if_nc_object_in_WQ_Project(object, {.number = NcErrorNumber::ChannelNotEnabled, .info = count});
    }
    for (NcChannel& channel : std::span(drive.channels).subspan(count)) channel.enabled = false;
    drive.channel_count = drive.is_virtual() ? count : count_up_to_last(drive, count, &NcChannel::enabled);
}

void HVL_Node_InitNcSysModDat(NcMod& drive, uint8_t hardware_type, uint16_t version, ModuleIdent library) {
    constexpr uint32_t kDateOffset = offsetof(ModuleStamp, revision_date);

    drive.identity.hardware_type = hardware_type;
    DriveFirmware& firmware = drive.boot.firmware;
    firmware.boot_loader = firmware.system = {.identity = {.version = version}, .state = DrvSysMod::State::Read};

    trace_byte(drive, NetTraceCode::DriveHardwareType, hardware_type);
    trace_version(drive, version);
    const Bytes stamp = read_section({.index = library}, 0).bytes;
    if (const auto date = slice(stamp, kDateOffset, sizeof(ParData))) trace_date(drive, *date);
    init_ncmod_max_channel(drive);
}

bool ncsys_error(NcMod& drive) {
    const DrvSysMod& system = drive.boot.firmware.system;
    if (system.state == DrvSysMod::State::Absent) return refuse_system(drive, NcErrorNumber::NoOperatingSystem, 0);

    enter_ncsys_version_into_ncobj(drive);
    if (!versions_compatible(system.identity.version, drive.manager->version)) {
        return refuse_system(drive, NcErrorNumber::OperatingSystemIncompatible, system.identity.version);
    }
    if (!drive.is_virtual() && target_lacks_system_for(drive)) {
        write_err_rec_all(drive, {.number = NcErrorNumber::NoSystemForHardwareWarning});
    }
    drive.boot.no_usable_system = false;
    return false;
}

bool plk_PDO_Mapping_defined_ok(NcMod& drive) {
    const uint8_t type = drive.identity.hardware_type;
    if (drive.is_virtual() || type < kFirstTypeWithThreeChannels || drive.plk.pdo_mapping_defined) return true;
    drive.boot.error = {.number = NcErrorNumber::PdoMappingMissing, .info = type};
    return false;
}

}  // namespace krx
