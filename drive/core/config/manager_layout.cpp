// Lays the manager record out, with its drives, its NC objects and the network trace.
#include "drive/core/config/manager_layout.h"

#include "drive/core/config/arena.h"
#include "drive/core/config/deployed_settings.h"
#include "drive/core/config/library_layout.h"
#include "drive/core/config/nc_objects.h"
#include "drive/core/config/trace_idents.h"
#include "drive/core/model/library_entries.h"

namespace krx {
namespace {

constexpr size_t kGlobalObjects = 2;

struct Areas {
    std::span<nc_list> manager;
    std::span<HprioRecord> transfers;
    std::span<NcMod> drives;
    std::span<NcObj> objects;
    MutableBytes trace;
    std::span<plk_if_state> plk_states;
    std::array<std::span<BroadcastArea>, NetworkCoupling::kTransports> broadcast_areas;
    LibraryMemory hvl;
    MutableBytes shared_buffers;
    std::span<NcAxisStruct> axes;  ///< For those that are no process variable.
    std::span<NcModuleStruct> modules;
    std::span<NcTraceStruct> trace_object;
    std::span<NcManagerStruct> manager_object;
};

size_t trace_entry_count(const StartupSummary& summary) {
    return net_trace_entry_count(summary.powerlink.size() + summary.hvl.size(), summary.drive_count);
}

Areas divide(Arena& arena, const StartupSummary& summary) {
    const size_t drives = summary.drive_count;
    return {
        .manager = arena.take<nc_list>(1),
        .transfers = arena.take<HprioRecord>(drives * TransferQueue::kRecordsPerDrive),
        .drives = arena.take<NcMod>(drives),
        .objects = arena.take<NcObj>(drives * kObjectsPerDrive + kGlobalObjects),
        .trace = arena.take<uint8_t>(net_trace::buffer_size(trace_entry_count(summary), summary.trace_record_count)),
        .plk_states = arena.take<plk_if_state>(summary.powerlink.size()),
        .broadcast_areas = {arena.take<BroadcastArea>(summary.powerlink.size()),
                            arena.take<BroadcastArea>(summary.hvl.size()),
                            arena.take<BroadcastArea>(summary.powerlink.size())},
        .hvl = LibraryMemory(arena, {summary.hvl.size(), summary.hvl_node_count, summary.hvl_data_size}),
        .shared_buffers = arena.take<uint8_t>(sizeof(uint16_t) + size_t{2} * summary.head().shared_buffer_size),
        .axes = arena.take<NcAxisStruct>(drives * 2 * kChannelsPerDrive - summary.axes_in_variables),
        .modules = arena.take<NcModuleStruct>(drives * kChannelsPerDrive),
        .trace_object = arena.take<NcTraceStruct>(1),
        .manager_object = arena.take<NcManagerStruct>(1),
    };
}

void take_over_summary(nc_list& manager, const StartupSummary& summary) {
    manager.version = summary.own_module.version;
    manager.own_module = summary.own_module;
    manager.simulation_target = summary.simulation_target;
    manager.plcopen_present = summary.mc_library_present;
    manager.yt = summary.functions;
    manager.link = {.laid_out = 1, .manager_version = manager.version};

    manager.config = summary.head();
    manager.config_copy = summary.configuration.data();
    manager.plk_interfaces = summary.powerlink;
    manager.hvl_interfaces = summary.hvl;
    manager.deployment = summary.deployment;
    manager.cnc_objects = summary.cnc_list.data();
    manager.cycle.task_class = summary.task_class();
    manager.startup.settings = {.basis_init_off = manager.config.start_mode == NetworkStartMode::BasisInitOff,
                                .automatic_init_off = manager.config.automatic_start == 0};
}

SharedBuffers lay_out_shared_buffers(MutableBytes block, uint16_t size) {
    store_le(block.data(), size);
    uint8_t* const first = block.data() + sizeof(size);
    return {reinterpret_cast<uint16_t*>(block.data()), {first, first + size}};
}

struct DriveAddress {
    NcDriveKind kind;
    uint8_t interface_index;
    uint8_t node;
};

void init_drive(nc_list& manager, NcMod& drive, const DriveAddress& address) {
    drive.manager = &manager;
    drive.kind = address.kind;
    drive.interface_index = address.interface_index;
    drive.node = address.node;
    drive.network_init = manager.startup.settings;
    drive.entries = {
        .count = NcActionEntryRecord::kEntryCount, .ncaction_hw = ncaction_hw, .vgx_action_hw = vgx_action_hw};
    if (address.kind == NcDriveKind::Hvl) {
        drive.transport = Transport::InController;
        drive.task_class = manager.hvl_interfaces[address.interface_index].task_class;
    }
}

void init_drives(nc_list& manager) {
    size_t count = 0;
    const auto add_drives = [&](NcDriveKind kind, auto interfaces) {
        for (size_t index = 0; index < interfaces.size(); ++index) {
            for (const uint16_t node : interfaces[index].used_nodes()) {
                NcMod& drive = manager.drives[count];
                init_drive(manager, drive, {kind, static_cast<uint8_t>(index), static_cast<uint8_t>(node)});
                drive.objects = manager.objects.subspan(count * kObjectsPerDrive, kObjectsPerDrive);
                ++count;
            }
        }
    };
    add_drives(NcDriveKind::Powerlink, manager.plk_interfaces);
    add_drives(NcDriveKind::Hvl, manager.hvl_interfaces);

    const NcMod& first = manager.first_drive();
    init_drive(manager, manager.global_drive, {first.kind, first.interface_index, first.node});
    manager.global_drive.objects = first.objects;
}

/// Takes the first structure off an area.
template <typename Structure>
NcStructHeader& next_structure(std::span<Structure>& area) {
    NcStructHeader& header = area.front().header;
    area = area.subspan(1);
    return header;
}

void init_drive_objects(NcMod& drive, Areas& areas) {
    const auto axis_structure = [&](const NcObj& object) -> NcStructHeader& {
        void* const variable = object.deployment != nullptr ? object.deployment->process_variable : nullptr;
        return variable != nullptr ? *static_cast<NcStructHeader*>(variable) : next_structure(areas.axes);
    };
    for (uint8_t channel = 0; channel < kChannelsPerDrive; ++channel) {
        NcObj& axis = drive.axis(channel);
        init_nc_obj(axis, {drive, NcObjType::Axis, channel, axis_structure(axis)});
        NcObj& virtual_axis = drive.virtual_axis(channel);
        init_nc_obj(virtual_axis, {drive, NcObjType::VirtualAxis, channel, axis_structure(virtual_axis)});
        init_nc_obj(drive.module(channel), {drive, NcObjType::Module, channel, next_structure(areas.modules)});
    }
}

void init_global_objects(nc_list& manager, Areas& areas) {
    NcMod& drive = manager.global_drive;
    init_nc_obj(manager.trace_object(), {drive, NcObjType::Trace, 0, next_structure(areas.trace_object)});
    init_nc_obj(manager.manager_object(), {drive, NcObjType::Manager, 0, next_structure(areas.manager_object)});

    NcManagerStruct& status = manager.manager_object().manager_struct();
    status.net_trace.enabled = 1;
    if (manager.config.start_mode != NetworkStartMode::OnRequest) {
        manager.startup.state = BasisInitState::FirstStart;
        status.startup.started = 1;
    }
}

}  // namespace

uint32_t nc_list_size(const StartupSummary& summary) {
    Arena measure;
    divide(measure, summary);
    return measure.size();
}

nc_list& nc_list_init(MutableBytes memory, const StartupSummary& summary) {
    Arena arena(memory);
    Areas areas = divide(arena, summary);

    nc_list& manager = areas.manager.front();
    take_over_summary(manager, summary);
    read_depl_nc_man_attr(manager);
    manager.drives = areas.drives;
    manager.objects = areas.objects;
    manager.plk_states = areas.plk_states;
    manager.coupling.areas = areas.broadcast_areas;
    manager.shared_buffers = lay_out_shared_buffers(areas.shared_buffers, manager.config.shared_buffer_size);
    nc_fifo_init(manager.transfers.fifo, areas.transfers);
    manager.trace.lay_out(areas.trace, trace_entry_count(summary), summary.trace_record_count, manager.version);

    init_drives(manager);
    HVL_NCCFG_IF_Init(manager, areas.hvl);
    assign_trace_idents(manager);
    link_deployment(manager);
    for (NcMod& drive : manager.drives) {
        init_drive_objects(drive, areas);
        apply_deployment(drive);
    }
    init_global_objects(manager, areas);
    return manager;
}

}  // namespace krx
