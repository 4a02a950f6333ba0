#include "drive/services/actions/object_access.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "drive/core/model/error_records.h"
#include "drive/core/model/library_entries.h"
#include "drive/core/model/net_trace.h"
#include "drive/services/actions/action_entries.h"
#include "drive/services/actions/diagnostics_entry.h"
#include "drive/services/actions/drive_queries.h"
#include "drive/services/actions/raw_channels.h"
#include "drive/services/texts/message_text.h"

namespace krx {
namespace {

template <typename T>
uint32_t address_of(T* pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

/// Does not compile unless the function is of the type that the libraries will call it by.
template <typename Entry>
uint32_t entry(Entry function) {
    return address_of(function);
}

std::optional<uint32_t> pseudo_request(nc_list& manager, NcPseudoIndex index) {
    switch (index) {
        case NcPseudoIndex::Manager: return address_of(&manager);
        case NcPseudoIndex::Configuration: return address_of(manager.config_copy);
        case NcPseudoIndex::CncAction: return entry<NcCncActionEntry>(CNC_ncaction_hw);
        case NcPseudoIndex::ParStructAction: return entry<NcParStructActionEntry>(McNcaction_pParStruct);
        case NcPseudoIndex::Identification: return address_of(&manager.link);
        case NcPseudoIndex::MessageText: return entry<NcMessageTextEntry>(message_text_export);
        case NcPseudoIndex::NetTraceBlock: return entry<NcNetTraceBlockEntry>(NetTraceInfo_MC_FB);
        case NcPseudoIndex::CncObjects: return address_of(manager.cnc_objects);
        case NcPseudoIndex::EnterError: return entry<NcEnterErrorEntry>(EnterErrorRecord);
        case NcPseudoIndex::NetTraceInfo: return entry<NcNetTraceInfoEntry>(NetTraceInfo_pardat6B);
        case NcPseudoIndex::InterfaceCounter: return address_of(&manager.interface_count);
        case NcPseudoIndex::HardwareInfo: return entry<NcHardwareInfoEntry>(KorvexHwInfoVersionIndependent);
        default: return std::nullopt;
    }
}

std::optional<uint32_t> pseudo_request(nc_list& manager, uint16_t network, NcAllocType type, uint16_t index) {
    if (network == kDiagnosticsNetwork && type == NcAllocType::Pseudo &&
        NcPseudoIndex{index} == NcPseudoIndex::Diagnostics && std::ranges::any_of(manager.deployment, VdgMotion_Axis)) {
        return entry<VdgActionEntry>(VdgMotionAction_Frame);
    }
    if (network != kGlobalNetwork) return std::nullopt;
    switch (type) {
        case NcAllocType::Pseudo: return pseudo_request(manager, NcPseudoIndex{index});
        case NcAllocType::SimulationConfig:
            if (index != 1) return std::nullopt;
            return address_of(&manager.simulation.configuration);
        case NcAllocType::HvlLibrary:
            if (index < 1 || index > manager.hvl.libraries.size()) return std::nullopt;
            return address_of(&manager.hvl.libraries[index - 1].configuration);
        default: return std::nullopt;
    }
}

NcObj* find_global_object(const nc_list& manager, NcObjType type, uint16_t index) {
    if (type == NcObjType::Trace && index == 2) return manager.diagnostics.trace_object;
    if (index != 1) return nullptr;
    return type == NcObjType::Trace ? &manager.trace_object() : &manager.manager_object();
}

NcIfResult allocate_global_object(const nc_list& manager, NcObj& object) {
    if (manager.init_error.failed()) return NcIfResult::InitError;
    object.access.allocated = true;
    if (!object.access.network_not_ready) object.access.usable = true;
    return NcIfResult::Ok;
}

NcMod* find_drive(const nc_list& manager, uint16_t network, uint16_t node) {
    const auto drive = std::ranges::find_if(manager.drives, [&](const NcMod& each) {
        return each.kind == NcDriveKind{network} && node_address(each.interface_index, each.node) == node;
    });
    return drive != manager.drives.end() ? &*drive : nullptr;
}

NcObj* find_object(const NcMod& drive, NcObjType type, uint16_t index) {
    const auto object = std::ranges::find_if(
        drive.objects, [&](const NcObj& each) { return each.type == type && each.channel + 1 == index; });
    if (object == drive.objects.end()) return nullptr;
    return !object->is_virtual_axis() || drive.channels[object->channel].virtual_axis ? &*object : nullptr;
}

NcIfResult ncalloc_standard_nc_obj(NcObj& object) {
    NcMod& drive = *object.drive;
    if (object.deployment == nullptr) set_nc_object_in_use_without_nc_mapping(object);
    if (drive.init_error.failed()) return NcIfResult::InitError;
    if (!drive.channel_of(object).enabled) return NcIfResult::ChannelNotEnabled;

    object.access.allocated = true;
    // Transfers of the axis go through the drive module.
    drive.module(object.channel).access.allocated = true;
    return NcIfResult::Ok;
}

}  // namespace

void set_nc_object_in_use_without_nc_mapping(NcObj& object) {
    const std::lock_guard lock(object.drive->manager->locks.global_data);
    if (object.access.in_use_without_mapping) return;
    object.access.in_use_without_mapping = true;
    object.missing_channel = MissingChannelReport::Due;
    ++object.drive->objects_without_mapping;
}

NcIfResult ncalloc_hw(uint16_t network, uint16_t node, uint16_t type, uint16_t index, uint32_t* out, nc_list* manager) {
    if (out == nullptr || manager == nullptr) return NcIfResult::NullData;
    *out = 0;
    if (node == kPseudoNode) {
        const auto address = pseudo_request(*manager, network, NcAllocType{type}, index);
        *out = address.value_or(0);
        return address ? NcIfResult::Ok : NcIfResult::NotFound;
    }

    const NcObjType object_type{type};
    if (object_type == NcObjType::Trace || object_type == NcObjType::Manager) {
        const bool global = network == kGlobalNetwork && node == kGlobalNode;
        NcObj* object = global ? find_global_object(*manager, object_type, index) : nullptr;
        if (object == nullptr) return NcIfResult::NotFound;
        *out = address_of(object->head.application);
        return allocate_global_object(*manager, *object);
    }

    NcMod* drive = find_drive(*manager, network, node);
    if (drive == nullptr) return NcIfResult::NotFound;
    if (NcAllocType{type} == NcAllocType::StatusWord) {
        *out = address_of(&drive->channels.front().cyclic.input.status);
        return NcIfResult::Ok;
    }
    if (is_raw_channel(NcAllocType{type})) {
        void* data = nullptr;
        const NcIfResult result = allocate_raw_channel(*drive, NcAllocType{type}, index, data);
        *out = address_of(data);
        return result;
    }

    NcObj* object = find_object(*drive, object_type, index);
    if (object == nullptr) return NcIfResult::NotFound;
    *out = address_of(object->head.application);
    return ncalloc_standard_nc_obj(*object);
}

NcIfResult ncaccess_hw(uint8_t mode, const char* access_name, uint32_t* out, nc_list* manager) {
    if (access_name == nullptr || out == nullptr || manager == nullptr) return NcIfResult::NullData;
    *out = 0;
    const auto record = std::ranges::find(manager->deployment, std::string_view(access_name), &NcObjDepl::access_name);
    if (record == manager->deployment.end()) return NcIfResult::NotFound;
    if (record->object == nullptr) return NcIfResult::InvalidHandle;

    *out = address_of(record->object->head.application);
    return mode == kAccessLookUpOnly ? NcIfResult::Ok : ncalloc_standard_nc_obj(*record->object);
}

}  // namespace krx
