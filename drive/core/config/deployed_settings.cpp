// Carries what the deployment records say into the manager record, its drives and its NC objects.
#include "drive/core/config/deployed_settings.h"

#include <algorithm>

#include "drive/core/config/nc_objects.h"
#include "drive/core/config/simulation.h"
#include "drive/core/support/text.h"

namespace krx {
namespace {

/// The bits of `NcAxisNetwork::status_bits`.
constexpr uint16_t kBasisInitOn = 1U << 0;
constexpr uint16_t kAutomaticInitOn = 1U << 1;

/// The first error is the one to report.
void record_init_error(nc_list& manager, NcErrorNumber number) {
    if (!manager.init_error.failed()) manager.init_error.number = number;
}

void add_to_cnc_list(nc_list& manager, const NcObj& object) {
    uint32_t& count = manager.cnc_objects[0];
    manager.cnc_objects[++count] = reinterpret_cast<uintptr_t>(&object.header());
}

void apply_record(NcMod& drive, NcObj& object, const NcObjDepl& record) {
    NcChannel& channel = drive.channel_of(object);
    channel.deployed = true;
    if (object.is_virtual_axis()) channel.virtual_axis = true;
    if (object.has_axis_struct()) {
        drive.deployed_channel_count = std::max<uint8_t>(drive.deployed_channel_count, object.channel + 1);
        if (drive.manager->plcopen_present && decimal_value(record.plcopen_disabled) == 0) {
            channel.plcopen.configured = true;
        }
    }
    if (record.simulation_given != SimulationGiven::No) Init_SIM_NcObjDepl(drive, object, record);
    object.software_id = static_cast<NcSoftwareId>(record.software_id);
    text_string_copy(object.header().name, record.access_name);
    if (record.cnc_enabled == 1) add_to_cnc_list(*drive.manager, object);

    if (record.network_init.empty()) return;
    if (const auto settings = read_NetworkInit(record.network_init)) {
        drive.network_init = *settings;
    } else {
        record_init_error(*drive.manager, NcErrorNumber::AxisNetworkInitInvalid);
    }
}

}  // namespace

std::optional<NetworkInitSettings> read_NetworkInit(std::string_view text) {
    struct Row {
        std::string_view text;
        NetworkInitSettings settings;
    };
    // What a text leaves out is: basis start-up on, automatic start-up off.
    static constexpr Row kRows[] = {
        {"BasisInitOff", {true, true}},
        {"BasisInitOn", {false, true}},
        {"AutomaticInitOff", {false, true}},
        {"AutomaticInitOn", {false, false}},
        {"BasisInitOff,AutomaticInitOff", {true, true}},
        {"BasisInitOff,AutomaticInitOn", {true, false}},
        {"BasisInitOn,AutomaticInitOff", {false, true}},
        {"BasisInitOn,AutomaticInitOn", {false, false}},
    };
    const auto* const row = std::ranges::find(kRows, text, &Row::text);
    return row != std::end(kRows) ? std::optional(row->settings) : std::nullopt;
}

void read_depl_nc_man_attr(nc_list& manager) {
    bool flags_given = false;
    std::string_view network_init;
    for (const NcObjDepl& record : manager.deployment) {
        if (record.type != NcObjDepl::Type::Manager) continue;
        if (!record.nc_man_ctrl.empty()) {
            const uint32_t word = hexadecimal_value(record.nc_man_ctrl);
            if (flags_given && word != manager.flags.word) {
                return record_init_error(manager, NcErrorNumber::NcManCtrlConflict);
            }
            manager.flags.word = word;
            flags_given = true;
        }
        if (record.network_init.empty()) continue;
        if (!network_init.empty() && network_init != record.network_init) {
            return record_init_error(manager, NcErrorNumber::NetworkInitConflict);
        }
        network_init = record.network_init;
        const auto settings = read_NetworkInit(network_init);
        if (!settings) return record_init_error(manager, NcErrorNumber::ManagerNetworkInitInvalid);
        manager.startup.settings = *settings;
    }
}

void link_deployment(nc_list& manager) {
    for (NcObjDepl& record : manager.deployment) {
        if (record.type == NcObjDepl::Type::Manager) continue;
        const bool hvl = record.interface_type == NcObjDepl::InterfaceType::Hvl;
        const NcMod* const drive =
            find_drive(manager, hvl ? NcDriveKind::Hvl : NcDriveKind::Powerlink, record.interface_index, record.node);
        if (drive == nullptr) continue;
        record.object = find_object(*drive, static_cast<NcObjType>(record.type), record.channel);
        record.object->deployment = &record;
    }
}

void apply_deployment(NcMod& drive) {
    for (NcObj& object : drive.objects) {
        if (object.deployment != nullptr) apply_record(drive, object, *object.deployment);
    }
    drive.phase.status_bits = (drive.network_init.basis_init_off ? 0 : kBasisInitOn) |
                              (drive.network_init.automatic_init_off ? 0 : kAutomaticInitOn);
    for (size_t channel = 0; channel < kChannelsPerDrive; ++channel) {
        drive.axis(channel).axis().network.status_bits = drive.phase.status_bits;
    }
}

}  // namespace krx
