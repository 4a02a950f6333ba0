// Asks the running drives about their hardware again, only so that the answers stand in the network trace.
#include "drive/core/model/net_trace.h"
#include "drive/core/network/acyclic_channel.h"
#include "drive/core/runtime/idle_handlers.h"
#include "drive/services/hardware/hardware_component.h"

namespace krx {
namespace {

void note(const AcycAccess& access, NetTraceCode code, Bytes value) {
    write_info_net_trace_pardat6B(access.drive(), TraceScope::Drive, 0, 0, code, value);
}

void note(const AcycAccess& access, NetTraceCode code, uint8_t value) {
    note(access, code, bytes_of(value));
}

/// The channel traces the answer.
bool ask(const AcycAccess& access, DrvParId par_id) {
    return access.read<ParData>(par_id).has_value();
}

bool ReadSubModuleHwInfoFromDrive(const AcycAccess& access, uint8_t slot) {
    if (!access.write(DrvParId::EpromId, static_cast<uint16_t>(kFirstSlotEprom + slot))) return false;
    note(access, NetTraceCode::SlotNumber, static_cast<uint8_t>(slot + 1));
    const auto type = access.read<uint32_t>(DrvParId::EpromProductType);
    if (!type || *type == 0) return type.has_value();

    const auto code = access.read<uint32_t>(DrvParId::EpromProductCode);
    if (!code) return false;
    note(access, NetTraceCode::ProductCodeText, text_bytes(product_code_text(*code).view()));

    if (!ask(access, DrvParId::EpromSerialNumber)) return false;
    const auto revision = access.read<uint16_t>(DrvParId::EpromHardwareRevision);
    if (revision && *revision != 0 && *revision != kErasedRevision) {
        std::array<uint8_t, sizeof(uint16_t)> text{};
        store_be(text.data(), *revision);
        note(access, NetTraceCode::RevisionText, text);
    }
    return revision.has_value();
}

/// A drive that fails is left; nobody waits for the outcome.
void read_drive(NcMod& drive) {
    err_rec status;
    const AcycAccess access(drive, status);
    note(access, NetTraceCode::DriveHardwareType, drive.identity.hardware_type);
    note(access, NetTraceCode::DriveHardwareRevision, drive.identity.hardware_revision);

    if (!access.write(DrvParId::EpromId, kDriveEprom)) return;
    const auto type = access.read<uint8_t>(DrvParId::EpromProductType);
    if (!type) return;
    note(access, NetTraceCode::ProductType, *type);
    for (const DrvParId id : {DrvParId::EpromProductCode, DrvParId::EpromSerialNumber, DrvParId::PowerStageCount}) {
        if (!ask(access, id)) return;
    }
    const uint8_t slots = access.read<uint8_t>(DrvParId::SlotCount).value_or(0);
    for (uint8_t slot = 0; slot < slots; ++slot) {
        if (!ReadSubModuleHwInfoFromDrive(access, slot)) return;
    }
}

}  // namespace

void rzt_read_drive_hw_info_all_ncmod(nc_list& manager) {
    for (NcMod& drive : manager.drives) {
        if (!drive.is_virtual() && drive.boot.state >= BootState::System) read_drive(drive);
    }
}

}  // namespace krx
