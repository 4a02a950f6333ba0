#include "drive/core/network/broadcast_area.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "drive/core/network/channel_variables.h"
#include "drive/core/network/powerlink_driver.h"
#include "drive/core/support/cycle_times.h"
#include "drive/core/support/error_log.h"
#include "drive/core/support/heap.h"
#include "drive/core/support/status.h"

namespace krx {
namespace {

using enum NcErrorNumber;

constexpr uint32_t kBitsPerByte = 8;

/// A drive is told a place as a 16-bit number of bits.
constexpr uint32_t kAddressableBytes = (UINT16_MAX + 1) / kBitsPerByte;

// ---- Set-up ----

err_rec nc_plk_if_MN_PRes_Channel_Init(const nc_list& manager, const char* interface_name, BroadcastArea& area) {
    pl::PdoQuery query{.device = interface_name, .entry = "KRX10_MC_BROADCAST"};
    const pl::Status result = driver_action(manager, 0, pl::Action::GetPdoInfoByName, query);
    if (result != pl::kOk || query.bit_length < kBitsPerByte) return {.number = BroadcastAreaMissing};
    if (query.access != pl::Access::Output) return {.number = BroadcastAccessInvalid};

    HeapBuffer buffer;
    if (buffer.allocate(query.bit_length / kBitsPerByte) != 0) return {.number = BroadcastNoMemory};
    area.node = query.node;
    area.offset = query.bit_offset / kBitsPerByte;
    area.buffer = buffer.release();
    return {};
}

err_rec nc_init_nwc_if_copy_rec_MN_PRes(BroadcastArea& area) {
    const size_t reachable = kAddressableBytes - std::min(area.offset, kAddressableBytes);
    const size_t count = std::min(area.buffer.size(), reachable) / area.record_size();
    if (count == 0) return {};
    HeapBuffer memory;
    if (memory.allocate(count * sizeof(CopyRecord)) != 0) return {.number = BroadcastNoMemory};
    area.records = {reinterpret_cast<CopyRecord*>(memory.release().data()), count};
    std::ranges::uninitialized_value_construct(area.records);
    return {};
}

void log_timing(const pl::TaskClassInfo& info) {
    const std::pair<const char*, int64_t> fields[] = {
        {"taskclass", info.task_class},    {"synchron", info.synchron},         {"outTrigger", info.out_trigger},
        {"sys_cycle", info.sys_cycle},     {"pl_cycle", info.pl_cycle},         {"tc_cycle", info.tc_cycle},
        {"tc_outdelay", info.tc_outdelay}, {"tc_tolerance", info.tc_tolerance}, {"minSkew", info.min_skew},
        {"maxSkew", info.max_skew},        {"minOutTime", info.min_out_time},   {"maxOutTime", info.max_out_time},
    };
    for (const auto& [name, value] : fields) log_info(static_cast<uint32_t>(value), "TC_INFO: %s", name);
}

/// A time stamp is of use only if it is known in which frame the task class's outputs leave.
err_rec check_timing(const nc_list& manager, const plk_if_state& interface, CouplingSlot& slot) {
    if (manager.cycle.own_time) {
        if (slot.task_class == TC_FIRST && manager.cycle.tc1_output_synchron) return {};
        return {.number = BroadcastTimeStampUnavailable, .info = slot.task_class};
    }
    pl::TaskClassInfo& info = slot.timing;
    info.task_class = static_cast<int8_t>(slot.task_class);
    if (const pl::Status result = driver_action(manager, interface.ident, pl::Action::GetTaskClassInfo, info)) {
        return driver_failure(interface_text(manager.plk_interfaces[interface.index].name).c_str(),
                              "plAction(GET_TC_INFO) (see info)", PlkTaskClassInfoFailed, result);
    }
    log_timing(info);
    if (info.tc_tolerance != 0) return {.number = BroadcastToleranceNotZero, .info = slot.task_class};
    const uint32_t jitter = info.max_out_time - info.min_out_time;
    if (jitter >= std::max(info.pl_cycle, info.tc_cycle))
        return {.number = BroadcastOutputJitterTooLarge, .info = jitter};
    return {};
}

RecordFormat record_format(const BroadcastArea& area, const CouplingSlot& slot, const uint32_t& common_time,
                           NcErrorNumber incompatible) {
    const bool compatible =
        area.time_stamps ? integral_ratio(area.cycle_time, slot.cycle_time) : area.cycle_time == slot.cycle_time;
    if (!compatible) return {.error = {.number = incompatible, .info = area.time_stamps}};
    if (!area.time_stamps) return {};
    if (slot.timing.min_out_time == slot.timing.max_out_time) return {RecordCode::CommonTime, &common_time};
    return {RecordCode::SlotTime, &slot.time_stamp};
}

void nc_plk_if_init_brc_dp64(const BroadcastArea& area, CouplingSlot& slot, const uint32_t& common_time) {
    slot.broadcast = record_format(area, slot, common_time, BroadcastCycleTimesIncompatible);
}

void nc_plk_if_init_nw_coupling(const BroadcastArea& area, CouplingSlot& slot, const uint32_t& common_time) {
    slot.coupling = record_format(area, slot, common_time, CouplingCycleTimesIncompatible);
}

void nc_plk_if_init_MN_PRes_taskclass(nc_list& manager, const plk_if_state& interface, BroadcastArea& area,
                                      SlotIndex index, const uint32_t& common_time) {
    CouplingSlot& slot = area.slots[index];
    if (area.time_stamps) slot.error = check_timing(manager, interface, slot);
    if (slot.error.failed()) return;
    nc_plk_if_init_brc_dp64(area, slot, common_time);
    nc_plk_if_init_nw_coupling(area, slot, common_time);
    if (slot.coupling.code == RecordCode::SlotTime) manager.coupling.stamped[index] = true;
}

void copy_MN_PRes_init_error_to_lower_levels(BroadcastArea& area) {
    for (CouplingSlot& slot : area.slots) {
        if (area.error.failed()) slot.error = area.error;
        if (slot.error.failed()) slot.broadcast.error = slot.coupling.error = slot.error;
    }
}

// ---- Places ----

BroadcastPlace place_of(const BroadcastArea& area, size_t index) {
    const size_t start = index * area.record_size();
    return {&area.buffer[start], static_cast<uint16_t>((area.offset + start) * kBitsPerByte)};
}

/// A library reads the buffer itself; the network driver needs a variable for each place.
bool kpnwc_init_copy_rec_dst_data_MN_PRes_CECreate(const NcMod& receiver, err_rec& status, const CouplingSlot& slot,
                                                   const BroadcastPlace& place) {
    if (receiver.is_virtual()) return true;
    const BroadcastArea& area = broadcast_area_of(receiver);
    uint32_t handle = 0;
    return nc_CECreate(*receiver.manager, status,
                       {area.bus, area.node, FrameAccess::Output, place.bit_offset / kBitsPerByte},
                       {place.address, area.record_size()}, slot.task_class, handle);
}

}  // namespace

void nc_plk_if_init_MN_PRes(nc_list& manager, const plk_if_state& interface) {
    const PlkIf& settings = manager.plk_interfaces[interface.index];
    BroadcastArea& area = manager.coupling.areas[static_cast<size_t>(Transport::Powerlink)][interface.index];
    area.bus = interface.bus;
    area.cycle_time = interface.cycle_time;
    area.time_stamps = settings.time_stamps != 0;
    area.slots[kManagerSlot] = {.task_class = manager.cycle.task_class, .cycle_time = manager.cycle.time};
    area.slots[kInControllerSlot] = {.task_class = manager.hvl.other_task_class, .cycle_time = manager.hvl.cycle_time};

    area.error = nc_plk_if_MN_PRes_Channel_Init(manager, interface_text(settings.name).c_str(), area);
    if (!area.error.failed()) area.error = nc_init_nwc_if_copy_rec_MN_PRes(area);
    if (!area.error.failed()) {
        nc_plk_if_init_MN_PRes_taskclass(manager, interface, area, kManagerSlot, manager.cycle.system_time);
        if (manager.hvl.other_task_class != 0) {
            nc_plk_if_init_MN_PRes_taskclass(manager, interface, area, kInControllerSlot, manager.hvl.system_time);
        }
    }
    copy_MN_PRes_init_error_to_lower_levels(area);
}

void nc_virt_if_init_MN_PRes(BroadcastArea& area, const vdrive::Configuration& library,
                             const vdrive::Interface& interface, bool time_stamps) {
    area.node = pl::kManagingNode;
    area.buffer = {interface.broadcast, interface.broadcast_size};
    area.cycle_time = library.cycle_time_us;
    area.time_stamps = time_stamps;
    const RecordFormat format =
        time_stamps ? RecordFormat{RecordCode::CommonTime, library.network_time} : RecordFormat{};
    area.slots[kManagerSlot] = {
        .task_class = library.task_class, .cycle_time = library.cycle_time_us, .broadcast = format, .coupling = format};
    area.error = nc_init_nwc_if_copy_rec_MN_PRes(area);
    copy_MN_PRes_init_error_to_lower_levels(area);
}

bool kpnwc_init_copy_rec_data(const NcMod& receiver, err_rec& status, const CopyRecord& wanted, BroadcastPlace& place) {
    nc_list& manager = *receiver.manager;
    BroadcastArea& area = broadcast_area_of(receiver);
    const std::lock_guard lock(manager.locks.coupling);

    const std::span<CopyRecord> copies = area.records.first(area.copy_count);
    const auto existing = std::ranges::find_if(
        copies, [&](const CopyRecord& copy) { return copy.source == wanted.source && copy.slot == wanted.slot; });
    if (existing == copies.end() && area.full()) return set_error(status, BroadcastAreaFull);
    place = place_of(area, existing - copies.begin());
    if (existing != copies.end()) return true;
    if (!kpnwc_init_copy_rec_dst_data_MN_PRes_CECreate(receiver, status, *wanted.slot, place)) return false;

    CopyRecord& copy = area.records[area.copy_count] = wanted;
    copy.destination = place.address;
    std::atomic_ref(area.copy_count).store(area.copy_count + 1, std::memory_order_release);  // The copy may run it now.
    const bool own_class = wanted.slot->task_class == manager.cycle.task_class;
    manager.coupling.selection[own_class ? kManagerSlot : kInControllerSlot] |=
        1U << static_cast<uint8_t>(receiver.transport);
    return true;
}

bool take_broadcast_data_point(const NcMod& receiver, err_rec& status, BroadcastPlace& place) {
    BroadcastArea& area = broadcast_area_of(receiver);
    const std::lock_guard lock(receiver.manager->locks.coupling);
    if (area.full()) return set_error(status, BroadcastAreaFull);
    place = place_of(area, area.records.size() - 1 - area.data_point_count);
    if (!kpnwc_init_copy_rec_dst_data_MN_PRes_CECreate(receiver, status, area.slots[kManagerSlot], place)) return false;
    ++area.data_point_count;
    return true;
}

}  // namespace krx
