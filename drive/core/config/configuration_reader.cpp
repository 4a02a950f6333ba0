// Reads the configuration module "krx10cfg": checks it, copies it and settles the node lists of its interfaces.
#include "drive/core/config/configuration_reader.h"

#include <algorithm>
#include <bitset>
#include <memory>

#include "drive/core/config/deployment_reader.h"
#include "drive/core/model/net_trace_format.h"
#include "drive/core/support/error_log.h"
#include "drive/core/support/status.h"
#include "drive/core/support/text.h"

namespace krx {
namespace {

using enum NcErrorNumber;

/// The POWERLINK records and the HVL records each follow a word whose last byte is their number.
constexpr size_t kCountWordSize = 4;
constexpr size_t kMinSectionSize = sizeof(NcConfigHead) + 2 * kCountWordSize;
constexpr uint16_t kMinSharedBufferSize = 252;
constexpr uint16_t kFirstOtherManagerVersion = 0x1000;

bool fail_too_short(err_rec& status) {
    return set_error(status, ConfigSectionTooShort, kDataSection);
}

bool find_configuration(StartupSummary& summary, Bytes& section, err_rec& status) {
    const ModuleLookup lookup = search_nc_mod(summary.functions, "krx10cfg", NcDatModType::Configuration);
    if (lookup.error) {
        lookup.report(ConfigModuleMissing, status);
        return false;
    }
    if (!versions_compatible(lookup.module.version, summary.own_module.version)) {
        return set_error(status, ConfigVersionMismatch);
    }
    summary.configuration_module = lookup.module;
    section = lookup.data;

    ByteReader reader(section);
    const auto marker = reader.le<uint16_t>();
    if (reader.ok() && marker != NcConfigHead::kFormatMarker) return set_error(status, ConfigFormatInvalid, marker);
    return section.size() >= kMinSectionSize || fail_too_short(status);
}

bool other_manager_takes_part(const YtFunct& functions, const NcConfigHead& head) {
    return get_ncmod_properties_by_name(functions, "zebinman").version >= kFirstOtherManagerVersion &&
           (head.flags & NcConfigHead::kIgnoreOtherManager) == 0;
}

/// The copy has room for one more HVL record than the section holds.
bool copy_configuration(StartupSummary& summary, Bytes section, size_t objects, err_rec& status) {
    constexpr size_t kAlignment = alignof(NcObjDepl);
    const size_t records_at = (section.size() + sizeof(HvlIf) + kAlignment - 1) / kAlignment * kAlignment;
    const size_t cnc_list_at = records_at + objects * sizeof(NcObjDepl);
    const size_t size = cnc_list_at + (objects + 1) * sizeof(uint32_t);
    if (summary.memory.allocate(size) != 0) return set_error(status, ConfigNoMemory, size);

    uint8_t* const memory = summary.memory.data();
    std::ranges::copy(section, memory);
    summary.configuration = {memory, section.size()};
    summary.deployment = {reinterpret_cast<NcObjDepl*>(memory + records_at), objects};
    std::uninitialized_value_construct(summary.deployment.begin(), summary.deployment.end());
    summary.cnc_list = {reinterpret_cast<uint32_t*>(memory + cnc_list_at), objects + 1};
    summary.head().shared_buffer_size = std::max(summary.head().shared_buffer_size, kMinSharedBufferSize);
    return true;
}

/// Finds the three arrays of interface records, each of which begins right behind the byte that counts it.
class InterfaceLocator {
public:
    explicit InterfaceLocator(StartupSummary& summary) : summary_(summary) {}

    [[nodiscard]] uint8_t& next_count() const { return summary_.configuration[offset_ - 1]; }
    [[nodiscard]] size_t offset() const { return offset_; }

    /// False unless the records and the count words still to come lie inside the configuration.
    template <typename Interface>
    bool take(std::span<Interface>& records, size_t count_words_behind) {
        const size_t count = next_count();
        const size_t size = count * sizeof(Interface);
        if (!slice(summary_.configuration, offset_, size + count_words_behind * kCountWordSize)) return false;
        records = {reinterpret_cast<Interface*>(summary_.configuration.data() + offset_), count};
        offset_ += size + kCountWordSize;
        return true;
    }

private:
    StartupSummary& summary_;
    size_t offset_ = sizeof(NcConfigHead);
};

/// Tools that know no HVL records describe such an interface as a first POWERLINK interface with a prefix.
bool add_prefixed_hvl_interface(StartupSummary& summary, const InterfaceLocator& locator, err_rec& status) {
    const std::string_view name = summary.powerlink.empty() ? "" : text_in(summary.powerlink.front().name);
    if (!name.starts_with(kHvlInterfacePrefix)) return true;
    if (locator.next_count() != 0) {
        log_error(0, "HVL IF also in NC configuration");
        log_error(0, "PLK IF with \"HVL.\" not allowed");
        return set_error(status, HvlInterfaceConflict);
    }
    HvlIf record{};
    text_string_copy(record.name, name.substr(kHvlInterfacePrefix.size()));
    locator.next_count() = 1;
    summary.configuration = summary.memory.bytes().first(summary.configuration.size() + sizeof(HvlIf));
    store_le(&summary.configuration[locator.offset()], record);
    return true;
}

/// Checks and counts the nodes that the configuration lists, and clears the rest of each list for the deployment.
template <typename Interface>
bool check_nodes(std::span<Interface> interfaces, NcErrorNumber invalid, NcErrorNumber repeated, err_rec& status) {
    for (size_t index = 0; index < interfaces.size(); ++index) {
        auto& nodes = interfaces[index].nodes;
        const auto end = std::ranges::find(nodes, 0);
        std::bitset<256> seen;
        for (const uint16_t node : std::span(nodes.begin(), end)) {
            if (node > nodes.size()) return set_error(status, invalid, node + 256 * index);
            if (seen[node]) return set_error(status, repeated, node + 256 * index);
            seen[node] = true;
        }
        interfaces[index].node_count = static_cast<uint8_t>(seen.count());
        std::fill(end, nodes.end(), 0);
    }
    return true;
}

bool read_interfaces(StartupSummary& summary, err_rec& status) {
    InterfaceLocator locator(summary);
    if (!locator.take(summary.can, 2)) return fail_too_short(status);
    if (!check_nodes(summary.can, CanNodeInvalid, CanNodeRepeated, status)) return false;
    if (!locator.take(summary.powerlink, 1)) return fail_too_short(status);
    if (!add_prefixed_hvl_interface(summary, locator, status)) return false;
    if (!locator.take(summary.hvl, 0)) return fail_too_short(status);
    return check_nodes(summary.powerlink, PowerlinkNodeInvalid, PowerlinkNodeRepeated, status) &&
           check_nodes(summary.hvl, HvlNodeInvalid, HvlNodeRepeated, status);
}

/// Takes in the nodes that the deployment has added. Gives the number of drives.
template <typename Interface>
uint32_t settle_nodes(std::span<Interface> interfaces) {
    uint32_t drives = 0;
    for (Interface& interface : interfaces) {
        const std::span nodes(interface.nodes.begin(), std::ranges::find(interface.nodes, 0));
        std::ranges::sort(nodes);
        interface.node_count = static_cast<uint8_t>(nodes.size());
        drives += nodes.size();
    }
    return drives;
}

bool settle_hvl_task_classes(StartupSummary& summary) {
    const uint8_t own_class = summary.task_class();
    for (HvlIf& interface : summary.hvl) {
        summary.hvl_data_size += interface.data_size;
        if (interface.node_count == 0) continue;
        if (interface.task_class == 0 || interface.task_class == own_class) {
            summary.hvl_own_task_class = interface.task_class = own_class;
        } else if (interface.task_class > own_class) {
            log_error(0, "HVL IF TaskClassNumber > %u (NcMan TaskClassNumber) not allowed", own_class);
            return false;
        } else if (summary.hvl_other_task_class != 0 && summary.hvl_other_task_class != interface.task_class) {
            log_error(0, "Only one HVL IF TaskClassNumber different to NcMan TaskClassNumber allowed");
            return false;
        } else {
            summary.hvl_other_task_class = interface.task_class;
        }
    }
    return true;
}

uint32_t trace_record_count(const NcConfigHead& head, uint32_t drives) {
    // More would not fit any memory, but could overflow the sum of the sizes.
    constexpr uint32_t kLargestRing = INT32_MAX / sizeof(netdat);
    const uint64_t wanted = uint64_t{drives} * head.trace_records_per_drive;
    return static_cast<uint32_t>(std::min<uint64_t>(wanted, head.large_trace != 0 ? kLargestRing : UINT16_MAX));
}

}  // namespace

ConfigResult read_nc_cfg(StartupSummary& summary, err_rec& status) {
    Bytes section;
    if (!find_configuration(summary, section, status)) return ConfigResult::Error;
    summary.other_manager_present = other_manager_takes_part(summary.functions, load_le<NcConfigHead>(section.data()));

    const std::optional<size_t> objects = count_nc_obj_depl(summary);
    if (!objects || !copy_configuration(summary, section, *objects, status) || !read_interfaces(summary, status) ||
        !read_nc_depl(summary)) {
        return ConfigResult::Error;
    }

    summary.hvl_node_count = settle_nodes(summary.hvl);
    summary.drive_count = settle_nodes(summary.can) + settle_nodes(summary.powerlink) + summary.hvl_node_count;
    if (summary.drive_count == 0) {
        log_entry(LogNumber::ErrorText, 0, Severity::Warning, "KRX10MAN: No axis configured");
        return ConfigResult::NoAxis;
    }
    if (!settle_hvl_task_classes(summary)) return ConfigResult::Error;
    summary.trace_record_count = trace_record_count(summary.head(), summary.drive_count);
    return ConfigResult::Ok;
}

}  // namespace krx
