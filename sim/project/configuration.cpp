// Builds the configuration module field by field, without the manager's own records.
#include "sim/project/configuration.h"

#include <stdexcept>

namespace sim {
namespace {

constexpr uint8_t kConfigurationType = 11;
constexpr uint16_t kFormatMarker = 0xFFFE;
constexpr size_t kNameSize = 32;
constexpr size_t kDirectoryEntrySize = 8;

// Writes at the current end, so the order of the calls is the order of the fields.
void append(Blob& blob, size_t size, uint32_t value) {
    put_le(blob, blob.size(), size, value);
}

void append(Blob& blob, const Blob& bytes) {
    put_bytes(blob, blob.size(), bytes);
}

/// `settings` are the bytes between the name and the node list.
void append_interface(Blob& blob, const InterfaceDesign& interface, const Blob& settings, size_t max_nodes) {
    // A name of exactly 32 characters still fits and then has no zero behind it. Both limits are
    // checked before anything is appended.
    if (interface.name.size() > kNameSize || interface.nodes.size() > max_nodes) {
        throw std::invalid_argument("interface " + interface.name + " does not fit its record");
    }
    Blob name = blob_of(interface.name);
    // Pads the name with zeros to its fixed width.
    name.resize(kNameSize);
    append(blob, name);
    append(blob, settings);
    // Unused places become 0, so each record of a kind has the same size. For CAN that is 32 + 8 +
    // 32 * 2 = 104 bytes, whether it lists three nodes or none.
    for (size_t i = 0; i < max_nodes; ++i) append(blob, 2, i < interface.nodes.size() ? interface.nodes[i] : 0);
}

Blob interface_section(const ConfigurationDesign& design) {
    Blob blob;
    append(blob, 2, kFormatMarker);
    append(blob, 2, design.trace_records_per_drive);
    append(blob, 2, design.shared_buffer_size);
    // The braces make a blob with one byte for each setting. Their position is all that identifies
    // them, so a new setting in the middle would shift all that follow.
    append(blob, {design.task_class, design.structures_in_variables, design.broadcast_download,
                  design.reset_after_download, design.safety_logger, design.live_sign_control, design.start_mode,
                  design.automatic_start, design.wait_for_drives, design.report_boot_delays, design.plcopen_state_mode,
                  design.trace_actions, design.trace_mc_actions, design.large_trace, design.parallel_cam_transfer,
                  design.cam_task_class, design.pdo_mapping_off, design.verbose_pdo_mapping});
    append(blob, 2, design.flags);

    // The count has a single byte, so a list can have 255 interfaces at most. It is the last byte
    // before the records.
    append(blob, {0, static_cast<uint8_t>(design.can.size())});
    // CAN has no settings of its own; eight zero bytes keep their place.
    for (const InterfaceDesign& interface : design.can) append_interface(blob, interface, Blob(8), 32);

    append(blob, {0, 0, 0, static_cast<uint8_t>(design.powerlink.size())});
    for (const InterfaceDesign& interface : design.powerlink) {
        Blob settings;
        append(settings, 2, interface.mode);
        // With `mode` these make six bytes of settings, two fewer than CAN and HVL have.
        append(settings, {interface.plcopen_task_class, interface.time_stamps, 0, interface.cycle_time_mode});
        append_interface(blob, interface, settings, 253);
    }

    append(blob, {0, 0, 0, static_cast<uint8_t>(design.hvl.size())});
    for (const InterfaceDesign& interface : design.hvl) {
        Blob settings;
        append(settings, 2, interface.data_size);
        append(settings, {interface.time_stamps, interface.task_class, 0, 0, 0, 0});
        append_interface(blob, interface, settings, 200);
    }
    return blob;
}

Blob parameter_table_section(const std::vector<ParameterTableDesign>& tables) {
    // Without tables the section is empty and lacks even the closing directory entry.
    if (tables.empty()) return {};
    // One entry more than there are tables, for the closing one. The size must be known first,
    // because offsets count from the section's start and the directory precedes the entries.
    const size_t directory_size = (tables.size() + 1) * kDirectoryEntrySize;
    Blob directory;
    Blob entries;
    for (const ParameterTableDesign& table : tables) {
        append(directory, {table.interface_index, 0, table.node, table.channel});
        // Taken before the table's parameters are added, so it points to the first of them. With
        // two tables the directory has 24 bytes. If the first table holds one parameter of four
        // bytes, it takes 6 + 4 + 2 = 12 bytes, and the offsets are 24 and 36.
        append(directory, 4, directory_size + entries.size());
        for (const TableParameter& parameter : table.parameters) {
            append(entries, 2, parameter.id);
            append(entries, 2, parameter.min_version);
            append(entries, 2, parameter.data.size());
            append(entries, parameter.data);
        }
        // A zero in the place of the next ID closes the table. A table without parameters consists
        // of this alone.
        append(entries, 2, 0);
    }
    append(directory, 4, 0);
    // The closing entry's offset is the size of the whole section, so the last table also has a
    // following offset to end at.
    append(directory, 4, directory_size + entries.size());
    append(directory, entries);
    return directory;
}

}  // namespace

NcModuleDesign configuration_module(const ConfigurationDesign& design) {
    return {.name = "krx10cfg",
            .nc_type = kConfigurationType,
            .data = interface_section(design),
            .version = design.version,
            .section1 = parameter_table_section(design.parameter_tables)};
}

}  // namespace sim
