// Checks the directory of the configured parameter tables and hands the tables to the drive channels.
#include "drive/core/config/parameter_tables.h"

#include <optional>

#include "drive/core/config/nc_objects.h"
#include "drive/core/support/status.h"

namespace krx {
namespace {

using enum NcErrorNumber;

constexpr uint16_t kTableSection = 1;

/// The section begins with these. One with node 0 ends them, and its offset is the end of the tables.
struct DirectoryEntry {
    uint8_t interface_index;
    uint8_t reserved;
    uint8_t node;
    uint8_t channel;
    // Counted from the start of the section, directory included, to the first parameter ID of the
    // table.
    uint32_t offset;
};
static_assert(sizeof(DirectoryEntry) == 8);

/// Nothing when the directory has no proper end.
std::optional<size_t> count_tables(Bytes section) {
    ByteReader reader(section);
    for (size_t count = 0;; ++count) {
        const auto entry = reader.le<DirectoryEntry>();
        // An end entry with offset 0 is accepted only as the very first entry, which means no
        // tables. After two tables, an end with offset 96 gives 2, and one with offset 0 gives
        // nothing.
        if (entry.node == 0) return count == 0 || entry.offset != 0 ? std::optional(count) : std::nullopt;
    }
}

bool assign_table(nc_list& manager, const DirectoryEntry& entry, Bytes section) {
    // Interface and node packed into one number for the error: interface 2, node 5 gives 517.
    const uint32_t address = entry.node + 256U * entry.interface_index;
    const auto first_id = slice(section, entry.offset, sizeof(DrvParId));
    if (!first_id) return set_error(manager.init_error, ConfigParTableOffsetInvalid, address);
    // A table that starts with the end ID is empty. It is accepted before the drive is looked up,
    // so it may name a drive or channel that does not exist.
    if (load_le<DrvParId>(first_id->data()) == DrvParId::None) return true;

    NcMod* const drive = find_drive(manager, NcDriveKind::Powerlink, entry.interface_index, entry.node);
    if (drive == nullptr) return set_error(manager.init_error, ConfigParTableDriveUnknown, address);
    if (entry.channel >= kChannelsPerDrive) return set_error(manager.init_error, ConfigParTableChannelInvalid, address);
    // Just the offset is kept; it has a meaning together with manager.parameter_tables. If two
    // filled tables name the same channel, the later one stays.
    drive->channels[entry.channel].parameter_table = entry.offset;
    return true;
}

}  // namespace

void read_p_cfg_krx_par(nc_list& manager, const ncmod_properties& configuration_module) {
    const ModuleSection section = read_section(configuration_module, kTableSection);
    if (section.status != 0) {
        set_error(manager.init_error, ConfigParTablesUnreadable, section.status);
        return;
    }
    // A section too short for one entry means that no tables are configured, which is not an
    // error.
    if (section.bytes.size() < sizeof(DirectoryEntry)) return;

    const std::optional<size_t> tables = count_tables(section.bytes);
    if (!tables) {
        set_error(manager.init_error, ConfigParTablesEndMissing);
        return;
    }
    // Starts again at the first entry, now that the number of tables is known and the end entry
    // can be left out.
    ByteReader directory(section.bytes);
    for (size_t table = 0; table < *tables; ++table) {
        if (!assign_table(manager, directory.le<DirectoryEntry>(), section.bytes)) return;
    }
    // Set last, after every entry has been accepted. After a failure some channels may already
    // hold an offset, but the manager has not been given the section.
    manager.parameter_tables = section.bytes;
}

bool krx_par_desc_valid(uint32_t offset, uint32_t section_length, uint32_t count, uint32_t max_count, err_rec& status) {
    if (count > max_count) return set_error(status, ConfigParEntryTooLong, max_count);
    // Summed in 64 bits, so that an offset near the 32-bit limit cannot wrap round and pass. With
    // offset 100 and count 4, descriptor and data end at 110, and the next ID must still fit
    // behind that.
    const uint64_t end = uint64_t{offset} + sizeof(KrxParDescriptor) + count + sizeof(DrvParId);
    return end <= section_length || set_error(status, ConfigParEntryOutOfRange);
}

}  // namespace krx
