// Asks each drive about itself, its plug-in cards and its motors, and hands the result to its NC objects, the network
// trace and the hardware tree. Idle task; the requests go over the cyclic channel.
#include "drive/core/boot/hardware_survey.h"

#include <algorithm>

#include "drive/core/boot/boot_cyc_par.h"
#include "drive/core/boot/drive_group.h"
#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/acyclic_channel.h"
#include "drive/core/support/text.h"
#include "drive/services/hardware/hardware_component.h"
#include "drive/services/hardware/tree_entries.h"

namespace krx {
namespace {

using Component = HardwareSurvey::Component;
using Step = HardwareSurvey::Step;

constexpr uint8_t kKnownTypes[] = {
    1, 4, 5, 6, 7, 8, 9, 12, 18, DriveIdentity::kInControllerType, DriveIdentity::kSimulatedType};

constexpr size_t kProductCodeLength = 4;

// ---- Asking ----

/// Reads the start of a block in cyclic segments, of which the last has `last` for its parameter.
void add_block(BootCycParBuilder& list, DrvParId block, MutableBytes destination, DrvParId last) {
    list.ask(block);
    for (; destination.size() > sizeof(ParData); destination = destination.subspan(sizeof(ParData))) {
        list.read(DrvParId::ReadSegment, destination.first(sizeof(ParData)));
    }
    list.read(last, destination);
}

void add_eprom(BootCycParBuilder& list, NcMod& drive) {
    HardwareSurvey& survey = drive.boot.survey;
    HardwareSurvey::Answers& answers = survey.answers;
    const bool own = survey.component == Component::Drive;

    list.write(DrvParId::EpromId, static_cast<uint16_t>(own ? kDriveEprom : kFirstSlotEprom + survey.index));
    list.read(DrvParId::EpromProductType, answers.product_type);
    if (own) {
        list.read(DrvParId::PowerStageCount, survey.power_stages).read(DrvParId::SlotCount, survey.slot_count);
    } else {
        list.read(DrvParId::EpromStatus, answers.eprom_status);
    }
    list.read(DrvParId::EpromProductCode, answers.product_code)
        .read(DrvParId::EpromSerialNumber, answers.serial_number)
        .read(DrvParId::EpromHardwareRevision, answers.revision);
    if (drive.identity.hardware_type == kHardwareWithoutOrderText) return;
    add_block(list, DrvParId::OrderText, mutable_bytes_of(answers.order_text), DrvParId::ReadSegment);
    list.write(DrvParId::AbortRead);
}

void KrxHwInfo_InitPar(NcMod& drive) {
    HardwareSurvey& survey = drive.boot.survey;
    survey.answers = {};
    BootCycParBuilder list(drive.boot.list);
    if (drive.is_virtual()) {
        survey.answers.product_type = drive.identity.hardware_type;
        survey.power_stages = 1;
    } else if (survey.component == Component::Motor) {
        add_block(list.on(survey.index), DrvParId::MotorHardwareInfo, mutable_bytes_of(survey.answers.motor_data),
                  DrvParId::ReadLastSegment);
    } else {
        add_eprom(list, drive);
    }
}

/// All that hardware of an unknown type is asked.
uint8_t KrxHwInfo_NcMod_KorvexType(NcMod& drive) {
    err_rec status;
    const AcycAccess access(drive, status);
    if (access.write(DrvParId::EpromId, kDriveEprom)) {
        if (const auto type = access.read<uint8_t>(DrvParId::EpromProductType)) return *type;
    }
    write_err_rec_all(drive, status);
    return 0;
}

// ---- Telling ----

void init_krx_hw_inf_nc_mod(NcMod& drive, const NcHardwareInfo& info) {
    for (const NcObj& object : drive.objects) object.header().hardware = info;
}

void KrxHwInfo_WriteDataToNcObjects(NcMod& drive) {
    const HardwareSurvey& survey = drive.boot.survey;
    init_krx_hw_inf_nc_mod(drive, {.valid = 1,
                                   .hardware_type = drive.identity.hardware_type,
                                   .hardware_revision = drive.identity.hardware_revision,
                                   .product_type = static_cast<uint8_t>(survey.answers.product_type),
                                   .power_stages = survey.power_stages,
                                   .product_code = survey.answers.product_code,
                                   .serial_number = survey.answers.serial_number});
}

template <typename Texts>
void copy_texts(Texts& texts, const HardwareComponent& component) {
    text_string_copy(texts.order, text_in(component.order));
    text_string_copy(texts.serial, text_in(component.serial));
    text_string_copy(texts.revision, text_in(component.revision));
}

void keep_texts(NcDriveInfo& info, const HardwareComponent& component) {
    if (component.kind == Component::Drive) {
        copy_texts(info.drive, component);
    } else if (component.kind == Component::Motor) {
        copy_texts(info.motors[component.index], component);
    } else if (component.index < info.slots.size()) {
        copy_texts(info.slots[component.index], component);
    }
}

void trace_byte(NcMod& drive, NetTraceCode code, uint8_t value) {
    write_info_net_trace_pardat1B(drive, TraceScope::Drive, 0, 0, code, value);
}

void KrxHwInfo_SlotToNetTrc(NcMod& drive) {
    const HardwareSurvey& survey = drive.boot.survey;
    if (survey.component == Component::Slot) trace_byte(drive, NetTraceCode::SlotNumber, survey.index + 1);
}

void trace_types(NcMod& drive) {
    trace_byte(drive, NetTraceCode::DriveHardwareType, drive.identity.hardware_type);
    if (drive.is_virtual()) return;
    trace_byte(drive, NetTraceCode::DriveHardwareRevision, drive.identity.hardware_revision);
    trace_byte(drive, NetTraceCode::ProductType, static_cast<uint8_t>(drive.boot.survey.answers.product_type));
}

void KrxHwInfo_WriteToNetTrc(NcMod& drive, const HardwareComponent& component) {
    const bool motor = component.kind == Component::Motor;
    const auto trace = [&](NetTraceCode code, Bytes value) {
        write_info_net_trace_pardat6B(drive, TraceScope::Drive, 0, motor ? component.index : 0, code, value);
    };
    if (component.kind == Component::Drive) trace_types(drive);

    const std::string_view serial = text_in(component.serial);
    const std::string_view revision = text_in(component.revision);
    if (!serial.empty() && serial != kNoText) {
        trace(NetTraceCode::ProductCodeText, text_bytes(serial.substr(0, kProductCodeLength)));
    }
    if (motor && component.serial_number != 0) {
        trace(net_trace_code(DrvParId::EpromSerialNumber), bytes_of(component.serial_number));
    }
    if (!revision.empty()) trace(NetTraceCode::RevisionText, text_bytes(revision));

    const std::string_view order = text_in(component.order);
    if (drive.is_virtual()) return;
    // A piece that is not full, if need be an empty one, marks the end.
    for (size_t at = 0; at <= order.size() && at < component.order.size() - 1; at += sizeof(ParData)) {
        trace(NetTraceCode::OrderText, text_bytes(order.substr(at, sizeof(ParData))));
    }
}

void publish(NcMod& drive) {
    const HardwareComponent component = KrxHwInfo_TreatData(drive.boot.survey, drive.identity.hardware_type);
    keep_texts(drive.identity.info, component);
    if (component.kind == Component::Drive) KrxHwInfo_WriteDataToNcObjects(drive);
    KrxHwInfo_WriteToNetTrc(drive, component);
    KrxHwInfo_InsertHwTree(drive, component);
}

// ---- The course ----

/// False when there is none.
bool KrxHwInfo_SwitchToNextHwComponent(NcMod& drive) {
    if (drive.is_virtual()) return false;
    HardwareSurvey& survey = drive.boot.survey;
    if (survey.component == Component::Drive) {
        survey.component = Component::Slot;
    } else {
        ++survey.index;
    }
    if (survey.component == Component::Slot) {
        if (survey.index < survey.slot_count) return true;
        survey.component = Component::Motor;
        survey.index = 0;
    }
    // A channel that is not in the frames cannot be asked.
    const uint8_t motors = std::min<uint8_t>(survey.power_stages, drive.channel_count);
    while (survey.index < motors && !drive.channels[survey.index].enabled) ++survey.index;
    return survey.index < motors;
}

Step begin_component(NcMod& drive) {
    if (std::ranges::find(kKnownTypes, drive.identity.hardware_type) == std::end(kKnownTypes)) {
        drive.boot.survey.answers.product_type = KrxHwInfo_NcMod_KorvexType(drive);
        KrxHwInfo_WriteDataToNcObjects(drive);
        return Step::Done;
    }
    KrxHwInfo_InitPar(drive);
    KrxHwInfo_SlotToNetTrc(drive);
    return Step::Transfer;
}

Step transfer(NcMod& drive) {
    err_rec status;
    if (BootCycParTransfer(drive, drive.boot.list, status) == Progress::Running) return Step::Transfer;
    if (status.failed()) {
        write_err_rec_into_NcObjects_and_NetTrace(drive, status, nullptr);
        return Step::Done;
    }
    publish(drive);
    return KrxHwInfo_SwitchToNextHwComponent(drive) ? Step::BuildList : Step::Done;
}

Progress KrxHwInfo_NcMod_Execute(NcMod& drive) {
    Step& step = drive.boot.survey.step;
    if (step == Step::BuildList) step = begin_component(drive);
    if (step == Step::Transfer) step = transfer(drive);
    return step == Step::Done ? Progress::Finished : Progress::Running;
}

void survey_drives(const DriveGroup& group) {
    group.each([](NcMod& drive) {
        drive.boot.survey = {};
        drive.identity.info = {};
    });
    group.in_turns(0, KrxHwInfo_NcMod_Execute);
}

}  // namespace

void KrxHwInfo_AllNcMod(nc_list& manager) {
    const bool dump = manager.flags.has(ManagerFlags::kDumpHardwareTree);
    if (dump) KrxHwInfo_CreateHwTreeTextFile("C:\\YtHwTree00.txt");
    survey_drives(DriveGroup(manager));
    if (dump) KrxHwInfo_CreateHwTreeTextFile("C:\\YtHwTree01.txt");
}

void KrxHwInfo_NcMod(NcMod& drive) {
    survey_drives(DriveGroup(drive));
}

void delete_krx_hw_inf_nc_mod(NcMod& drive) {
    init_krx_hw_inf_nc_mod(drive, {});
}

}  // namespace krx
