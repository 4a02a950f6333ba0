// Gives NC objects and their application structures their first values.
#include "drive/core/config/nc_objects.h"

#include <algorithm>

#include "drive/core/model/library_entries.h"

namespace krx {
namespace {

constexpr NcStopConfiguration kAxisStop{.par174 = 20, .par175 = 1};
constexpr NcStopConfiguration kVirtualAxisStop{.par174 = 10, .par175 = 0};
constexpr uint16_t kDefaultPhasingMode = 34;

// Copies what the object and its drive already hold, so init_nc_obj sets head, type, channel and
// drive before it calls this. The manager's version and the drive's kind, interface index and node
// must be in place by then too.
void init_header(NcObj& object) {
    NcStructHeader& header = object.header();
    header.object = &object;
    header.size = stated_size(object.type);
    header.manager_version = object.drive->manager->version;
    header.network_kind = network_kind_of(object.drive->kind);
    header.interface_index = object.drive->interface_index;
    header.node = object.drive->node;
    header.type = object.type;
    header.channel = object.channel;
}

// The two test options are written when their flag is set and otherwise keep what the memory held,
// which is 0 in the zeroed record. The two work fields take the flag's value either way.
void apply_manager_flags(NcObj& object, ManagerFlags flags) {
    if (flags.has(ManagerFlags::kTestInPlace)) object.axis().test_options.work_in_place = 1;
    if (flags.has(ManagerFlags::kTestWithoutMoveAbort)) object.axis().test_options.no_move_abort = 1;
    object.work.no_automatic_error_read = flags.has(ManagerFlags::kNoAutomaticErrorRead);
    object.work.factors.blocked = flags.has(ManagerFlags::kFactorsBlocked);
}

// Runs for real and virtual axes alike. A real axis also takes over object.work.controller_mode
// and the manager's flags; no step of init_nc_obj sets these, so they must hold their values
// before it is called.
void init_axis(NcObj& object) {
    NcAxisStruct& axis = object.axis();
    axis.own_object = &object;
    axis.message.text.lines = 1;  // No text is under way.
    axis.basis_move.factors.fill(NcAxisBasisMove::kDefaultFactor);
    axis.service.result = NcServiceRecord::kNeverUsed;
    axis.setup.motor_phasing.mode = kDefaultPhasingMode;
    if (object.is_virtual_axis()) {
        axis.stop.configurations.fill(kVirtualAxisStop);
        axis.controller.status_bit19 = 1;
    } else {
        axis.stop.configurations.fill(kAxisStop);
        axis.controller.mode = object.work.controller_mode;
        apply_manager_flags(object, object.drive->manager->flags);
    }
    // Unlike any that the application sets, so that its first factors are sent.
    object.work.factors.sent.fill(UINT16_MAX);
}

}  // namespace

// The object keeps the addresses of the structure and the drive that `place` refers to, so both
// must stay where they are for as long as the object is used. The `place` itself is not needed
// afterwards.
void init_nc_obj(NcObj& object, const NcObjPlace& place) {
    object.head = {&place.structure, &object, &place.drive.entries, MC_ncaction_hw};
    object.type = place.type;
    object.channel = place.channel;
    object.drive = &place.drive;
    init_header(object);
    if (object.has_axis_struct()) init_axis(object);
    if (object.type == NcObjType::Trace) object.trace().work.command_object = &object;
    if (object.type == NcObjType::Module) {
        // A module object starts as its own command object and its own transfer object; a trace
        // object has just the first of these links.
        object.module().work.command_object = object.module().work.transfer_object = &object;
    }
}

uint16_t stated_size(NcObjType type) {
    switch (type) {
        case NcObjType::Module: return NcModuleStruct::kStatedSize;
        case NcObjType::Trace: return NcTraceStruct::kStatedSize;
        case NcObjType::Manager: return NcManagerStruct::kStatedSize;
        // Axis and virtual axis both end here. A new type without a case of its own would state
        // the axis size in its header.
        default: return NcAxisStruct::kStatedSize;
    }
}

// Overwrites the three values without looking at them, so it has to run after the init-parameter
// modules are read; a module read later would win. Virtual axes are left alone.
void nc_obj_init_after_read_initpar_mod(nc_list& manager) {
    for (const NcMod& drive : manager.drives) {
        for (size_t channel = 0; channel < kChannelsPerDrive; ++channel) {
            auto& tuning = drive.axis(channel).axis().setup.controller;
            tuning.par1101 = 25.0F;
            tuning.par1102 = 50.0F;
            tuning.par1104 = 2000.0F;
        }
    }
}

// Kind, interface index and node must all match, since a node number can occur again on another
// interface. The result points into the manager's own drives.
NcMod* find_drive(const nc_list& manager, NcDriveKind kind, uint32_t interface_index, uint32_t node) {
    const auto found = std::ranges::find_if(manager.drives, [&](const NcMod& drive) {
        return drive.kind == kind && drive.interface_index == interface_index && drive.node == node;
    });
    return found != manager.drives.end() ? &*found : nullptr;
}

NcObj* find_object(const NcMod& drive, NcObjType type, uint32_t channel) {
    // The range check comes first because the channel is used as an index in every case below.
    if (channel >= kChannelsPerDrive) return nullptr;
    switch (type) {
        case NcObjType::Axis: return &drive.axis(channel);
        case NcObjType::VirtualAxis: return &drive.virtual_axis(channel);
        case NcObjType::Module: return &drive.module(channel);
        // Trace and manager objects do not belong to a channel, so asking for one gives null.
        default: return nullptr;
    }
}

}  // namespace krx
