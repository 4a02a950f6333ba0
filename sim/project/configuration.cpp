// Builds the configuration module field by field, without the manager's own records.
#include "sim/project/configuration.h"

#include <stdexcept>

namespace sim {
namespace {

constexpr uint8_t kConfigurationType = 11;
constexpr uint16_t kFormatMarker = 0xFFFE;
constexpr size_t kNameSize = 32;
constexpr size_t kDirectoryEntrySize = 8;

void append(Blob& blob, size_t size, uint32_t value) {
    put_le(blob, blob.size(), size, value);
}

void append(Blob& blob, const Blob& bytes) {
    put_bytes(blob, blob.size(), bytes);
}

/// `settings` are the bytes between the name and the node list.
void append_interface(Blob& blob, const InterfaceSpec& interface, const Blob& settings, size_t max_nodes) {
    if (interface.name.size() > kNameSize || interface.nodes.size() > max_nodes) {
        throw std::invalid_argument("interface " + interface.name + " does not fit its record");
    }
    Blob name = blob_of(interface.name);
    name.resize(kNameSize);
    append(blob, name);
    append(blob, settings);
    for (size_t i = 0; i < max_nodes; ++i) append(blob, 2, i < interface.nodes.size() ? interface.nodes[i] : 0);
}

Blob interface_section(const ConfigurationSpec& spec) {
    Blob blob;
    append(blob, 2, kFormatMarker);
    append(blob, 2, spec.trace_records_per_drive);
    append(blob, 2, spec.shared_buffer_size);
    append(blob, {spec.task_class, spec.structures_in_variables, spec.broadcast_download, spec.reset_after_download,
                  spec.safety_logger, spec.live_sign_control, spec.start_mode, spec.automatic_start,
                  spec.wait_for_drives, spec.report_boot_delays, spec.plcopen_state_mode, spec.trace_actions,
                  spec.trace_mc_actions, spec.large_trace, spec.parallel_cam_transfer, spec.cam_task_class,
                  spec.pdo_mapping_off, spec.verbose_pdo_mapping});
    append(blob, 2, spec.flags);

    append(blob, {0, static_cast<uint8_t>(spec.can.size())});
    for (const InterfaceSpec& interface : spec.can) append_interface(blob, interface, Blob(8), 32);

    append(blob, {0, 0, 0, static_cast<uint8_t>(spec.powerlink.size())});
    for (const InterfaceSpec& interface : spec.powerlink) {
        Blob settings;
        append(settings, 2, interface.mode);
        append(settings, {interface.plcopen_task_class, interface.time_stamps, 0, interface.cycle_time_mode});
        append_interface(blob, interface, settings, 253);
    }

    append(blob, {0, 0, 0, static_cast<uint8_t>(spec.hvl.size())});
    for (const InterfaceSpec& interface : spec.hvl) {
        Blob settings;
        append(settings, 2, interface.data_size);
        append(settings, {interface.time_stamps, interface.task_class, 0, 0, 0, 0});
        append_interface(blob, interface, settings, 200);
    }
    return blob;
}

Blob parameter_table_section(const std::vector<ParameterTableSpec>& tables) {
    if (tables.empty()) return {};
    const size_t directory_size = (tables.size() + 1) * kDirectoryEntrySize;
    Blob directory;
    Blob entries;
    for (const ParameterTableSpec& table : tables) {
        append(directory, {table.interface_index, 0, table.node, table.channel});
        append(directory, 4, directory_size + entries.size());
        for (const TableParameter& parameter : table.parameters) {
            append(entries, 2, parameter.id);
            append(entries, 2, parameter.min_version);
            append(entries, 2, parameter.data.size());
            append(entries, parameter.data);
        }
        append(entries, 2, 0);
    }
    append(directory, 4, 0);
    append(directory, 4, directory_size + entries.size());
    append(directory, entries);
    return directory;
}

}  // namespace

NcModuleSpec configuration_module(const ConfigurationSpec& spec) {
    return {.name = "krx10cfg",
            .nc_type = kConfigurationType,
            .data = interface_section(spec),
            .version = spec.version,
            .section1 = parameter_table_section(spec.parameter_tables)};
}

}  // namespace sim
