// Walks the deployment modules and checks each object against the configuration and the objects before it.
#include "drive/core/config/deployment_reader.h"

#include <algorithm>

#include "drive/core/config/deployment_attributes.h"
#include "drive/core/model/channels.h"
#include "drive/core/support/error_log.h"
#include "drive/core/support/text.h"
#include "drive/core/support/xml_reader.h"
#include "drive/include/axis_struct.h"
#include "platform/variables.h"

namespace krx {
namespace {

using InterfaceType = NcObjDepl::InterfaceType;
using Type = NcObjDepl::Type;

/// Begins the interface names that the other NC software gives its virtual interfaces.
constexpr std::string_view kVirtualInterfacePrefix = "HVL:";

struct DeploymentModule {
    ncmod_properties properties;
    uint8_t software_id = 0;
    nc_xml_ctx xml;
    uint32_t object_number = 0;  ///< Of the open element, from 1; 0 while none is open.
};

void write_log_depl_objnr_and_mod(uint32_t object_number, const ncmod_properties& module) {
    if (object_number != 0) log_error(object_number, "NC object number (see info)");
    log_error(0, "NC Mapping table: %s", module.name.c_str());
}

void write_log_depl_objele(std::string_view name) {
    log_error_text(name);
    log_error(0, "Element name not 'NcObject'");
}

enum class NodeFault : uint8_t { Invalid = 1, AlsoConfigured = 2 };

Verdict write_log_nodenr_error(std::string_view text, uint32_t node, NodeFault fault) {
    log_error_text(text);
    log_error(node, "NodeNr %s(see info)", fault == NodeFault::Invalid ? "invalid " : "also in HwCfg ");
    return Verdict::Refused;
}

bool fail(const char* text, uint32_t value = 0) {
    log_error(value, "%s", text);
    return false;
}

bool init_xml_nc_obj_depl(DeploymentModule& module) {
    const ModuleSection section = read_section(module.properties, kDataSection);
    if (section.status != 0) return fail("MO_read(DeplSection)", section.status);
    if (section.bytes.empty()) return fail("DeplSection empty");
    module.xml = nc_xmlMemOpen(as_text(section.bytes));
    const auto root = nc_xmlElOpenNext_GetName(module.xml);
    if (!root) return fail("Error first nc_xmlElOpenNext");
    return root == "NcDeployment" || fail("First elem. not 'NcDeployment'");
}

template <typename Visit>
bool walk_objects(DeploymentModule& module, Visit visit) {
    if (!init_xml_nc_obj_depl(module)) return false;
    for (uint32_t number = 1; const auto name = nc_xmlElOpenNext_GetName(module.xml); ++number) {
        module.object_number = number;
        if (name != "NcObject") {
            write_log_depl_objele(*name);
            return false;
        }
        if (!visit(module)) return false;
        if (!nc_xmlElClose(module.xml) || module.xml.malformed) break;
        module.object_number = 0;
    }
    return !module.xml.malformed || fail("Error nc_xmlMemOpen");
}

/// Calls `visit(module)` with each "NcObject" element open, until one answers false.
template <typename Visit>
bool walk_deployment(const StartupSummary& summary, Visit visit) {
    const uint8_t wanted = summary.other_manager_present ? kAnySoftwareId : kOwnSoftwareId;
    ModuleCursor cursor;
    while (const auto properties = search_next_nc_mod(summary.functions, NcDatModType::Deployment, wanted, cursor)) {
        ncdatmod_info info{};
        if (const uint16_t status = read_ncdatmod_info(*properties, info)) {
            log_error(status, "MO_read(DeplSection)");
            write_log_depl_objnr_and_mod(0, *properties);
            return false;
        }
        if (info.software_id != kOwnSoftwareId && info.software_id != kOtherSoftwareId) continue;
        DeploymentModule module{*properties, info.software_id};
        if (!walk_objects(module, visit)) {
            write_log_depl_objnr_and_mod(module.object_number, module.properties);
            return false;
        }
    }
    return true;
}

/// Calls `visit` with the configuration's records of one type of interface.
template <typename Visit>
auto with_interfaces(StartupSummary& summary, InterfaceType type, Visit visit) {
    if (type == InterfaceType::Can) return visit(summary.can);
    return type == InterfaceType::Powerlink ? visit(summary.powerlink) : visit(summary.hvl);
}

bool same_place(const NcObjDepl& a, const NcObjDepl& b) {
    return a.interface_type == b.interface_type && a.interface_index == b.interface_index && a.node == b.node &&
           a.type == b.type && a.channel == b.channel;
}

Verdict check_unique(const NcObjDepl& record, std::span<const NcObjDepl> earlier) {
    for (const NcObjDepl& other : earlier) {
        if (record.type != Type::Manager && same_place(record, other)) return refuse("NC object repeatedly defined");
        if (record.access_name == other.access_name) return refuse(record.access_name, "AccessName multiple used");
    }
    return Verdict::Accepted;
}

/// A list has a place for every valid node number, so there is always room.
template <typename Interface>
Verdict register_node(Interface& interface, const DeployedObject& object) {
    const NcObjDepl& record = object.record;
    const auto place =
        std::ranges::find_if(interface.nodes, [&](uint16_t node) { return node == record.node || node == 0; });
    const bool configured = place < interface.nodes.begin() + interface.node_count;
    if (configured && record.type == Type::Axis && record.channel == 0) {
        return write_log_nodenr_error(object.node_text, record.node, NodeFault::AlsoConfigured);
    }
    *place = record.node;
    return Verdict::Accepted;
}

/// Gives the record of an object on a drive its node, channel and interface.
template <typename Interface>
Verdict place_object(std::span<Interface> interfaces, DeployedObject& object, std::span<const NcObjDepl> earlier) {
    NcObjDepl& record = object.record;
    if (*object.node < 1 || *object.node > std::tuple_size_v<decltype(Interface::nodes)>) {
        return write_log_nodenr_error(object.node_text, *object.node, NodeFault::Invalid);
    }
    if (record.software_id == kOtherSoftwareId && record.interface_type == InterfaceType::Hvl) {
        if (!record.interface_name.starts_with(kVirtualInterfacePrefix)) return Verdict::Skipped;
        record.interface_name.remove_prefix(kVirtualInterfacePrefix.size());
    }
    if (object.channel < 1 || object.channel > kChannelsPerDrive) return refuse("'Channel' invalid");

    Interface* const interface = find_interface(interfaces, record.interface_name);
    if (interface == nullptr) return write_log_if_not_in_nccfg(record.interface_name, record.interface_type);
    if (record.interface_type == InterfaceType::Powerlink && record.interface_name.starts_with(kHvlInterfacePrefix)) {
        return refuse("Powerlink Interface \"HVL.\"", "Interface for NcObj not allowed");
    }
    record.interface_index = static_cast<uint16_t>(interface - interfaces.data());
    record.node = static_cast<uint16_t>(*object.node);
    record.channel = static_cast<uint16_t>(object.channel - 1);

    if (check_unique(record, earlier) == Verdict::Refused) return Verdict::Refused;
    return is_axis(record.type) ? register_node(*interface, object) : Verdict::Accepted;
}

Verdict read_nc_depl_rec(StartupSummary& summary, nc_xml_ctx& xml, DeployedObject& object,
                         std::span<const NcObjDepl> earlier) {
    if (const Verdict verdict = read_attributes(summary, xml, object); verdict != Verdict::Accepted) return verdict;

    NcObjDepl& record = object.record;
    if (record.access_name.empty()) return refuse("'AccessName' not defined");
    if (record.type == Type::NotGiven) return refuse("'Type' not defined");
    if (record.type == Type::Manager) {
        record.interface_type = InterfaceType::NotGiven;
        return check_unique(record, earlier);
    }
    if (record.interface_name.empty()) return refuse("'InterfaceName' not defined");
    if (record.interface_type == InterfaceType::NotGiven) return refuse("'InterfaceType' not defined");
    if (!object.node) return refuse("'NodeNumber' not defined");
    return with_interfaces(summary, record.interface_type,
                           [&](auto interfaces) { return place_object(interfaces, object, earlier); });
}

void get_nc_depl_rec_PV(StartupSummary& summary, NcObjDepl& record) {
    if (summary.head().structures_in_variables != 1) return;
    FixedText<255> name;
    VariableInfo variable{};
    if (!name.append(record.access_name) || PVx_access(name.c_str(), &variable) != 0) return;
    if (variable.address == nullptr || variable.size != NcAxisStruct::kStatedSize) return;
    record.process_variable = variable.address;
    ++summary.axes_in_variables;
}

void complete_record(StartupSummary& summary, const DeploymentModule& module, NcObjDepl& record) {
    record.standard_mapping_module = module.properties.name == "KRX10MAP" || module.properties.name == "VOVEZADU";
    if (!is_axis(record.type)) return;
    get_nc_depl_rec_PV(summary, record);
    if (summary.simulation_target && record.simulation_given == SimulationGiven::No) {
        record.simulation_given = SimulationGiven::ByTarget;
        record.simulation_mode = NcSimulationMode::Standard;
    }
}

}  // namespace

std::optional<size_t> count_nc_obj_depl(const StartupSummary& summary) {
    size_t count = 0;
    const bool sound = walk_deployment(summary, [&](DeploymentModule&) {
        ++count;
        return true;
    });
    return sound ? std::optional(count) : std::nullopt;
}

bool read_nc_depl(StartupSummary& summary) {
    size_t kept = 0;
    const bool sound = walk_deployment(summary, [&](DeploymentModule& module) {
        if (kept == summary.deployment.size()) return fail("CntNcObjDepl exceeded", kept);
        DeployedObject object;
        object.record.software_id = module.software_id;
        const Verdict verdict = read_nc_depl_rec(summary, module.xml, object, summary.deployment.first(kept));
        if (verdict == Verdict::Accepted) {
            complete_record(summary, module, object.record);
            summary.deployment[kept++] = object.record;
        }
        return verdict != Verdict::Refused;
    });
    summary.deployment = summary.deployment.first(kept);
    return sound;
}

}  // namespace krx
