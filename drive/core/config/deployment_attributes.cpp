// The attributes of an "NcObject" element: which objects may have them, and what they set.
#include "drive/core/config/deployment_attributes.h"

#include <cinttypes>

#include "drive/core/support/error_log.h"

namespace krx {
namespace {

using enum Verdict;
using InterfaceType = NcObjDepl::InterfaceType;
using Type = NcObjDepl::Type;
using LogText = FixedText<80>;

/// One attribute on its way into an object.
struct Setting {
    StartupSummary& summary;
    DeployedObject& object;
    NcObjDepl& record;
    std::string_view name;
    std::string_view value;

    [[nodiscard]] bool own_software() const { return record.software_id == kOwnSoftwareId; }
};

/// Numbers that are kept in a byte stop at its end, so that 256 does not turn into 0.
uint8_t byte_value(std::string_view text) {
    return static_cast<uint8_t>(std::min<uint32_t>(decimal_value(text), 255));
}

Verdict set_interface_type(const Setting& setting) {
    InterfaceType& type = setting.record.interface_type;
    if (setting.value == "Powerlink") {
        type = InterfaceType::Powerlink;
    } else if (setting.value == (setting.own_software() ? "HVL" : "Virtual")) {
        type = InterfaceType::Hvl;
    } else if (!setting.own_software()) {
        return Skipped;
    } else if (setting.value == "CAN") {
        type = InterfaceType::Can;
    } else if (!setting.value.empty()) {
        return refuse(setting.value, "Invalid Interface Type");
    }
    return Accepted;
}

Verdict set_type(const Setting& setting) {
    struct TypeName {
        std::string_view name;
        Type type;
    };
    static constexpr TypeName kTypes[] = {
        {"ncAXIS", Type::Axis},           {"ncACHSE", Type::Axis},   {"ncV_AXIS", Type::VirtualAxis},
        {"ncV_ACHSE", Type::VirtualAxis}, {"ncMODUL", Type::Module}, {"ncMODULE", Type::Module},
        {"ncMANAGER", Type::Manager},
    };
    const auto* const found = std::ranges::find(kTypes, setting.value, &TypeName::name);
    setting.record.type = found != std::end(kTypes) ? found->type : Type::NotGiven;
    if (!setting.own_software() && setting.record.type != Type::Axis) return Skipped;
    return setting.record.type != Type::NotGiven ? Accepted : refuse(setting.value, "Invalid NC Object Type");
}

Verdict set_node(const Setting& setting) {
    setting.object.node = decimal_value(setting.value);
    setting.object.node_text = setting.value;
    return Accepted;
}

Verdict set_channel(const Setting& setting) {
    setting.object.channel = decimal_value(setting.value);
    return Accepted;
}

Verdict skip_if_disabled(const Setting& setting) {
    return nc_strupr(setting.value) == "TRUE" ? Skipped : Accepted;
}

bool plcopen_disabled_for_cnc(const NcObjDepl& record) {
    return record.cnc_enabled != 0 && decimal_value(record.plcopen_disabled) != 0;
}

Verdict check_plcopen_disabled(const Setting& setting) {
    if (plcopen_disabled_for_cnc(setting.record)) return refuse(setting.name, "Not, if also 'CNC_Enabled' is set");
    return Accepted;
}

Verdict set_cnc_enabled(const Setting& setting) {
    if (!setting.own_software()) return refuse(setting.name, "Not for axis of CNC software");
    setting.record.cnc_enabled = byte_value(setting.value);
    if (plcopen_disabled_for_cnc(setting.record)) return refuse(setting.name, "Not, if also 'PLCopen_Disabled' is set");
    return Accepted;
}

Verdict set_simulation(const Setting& setting) {
    const auto mode = nc_strupr(setting.value);
    if (mode == "OFF") {
        setting.record.simulation_mode = NcSimulationMode::Off;
    } else if (mode == "STANDARD") {
        setting.record.simulation_mode = NcSimulationMode::Standard;
    } else if (mode == "COMPLETE") {
        setting.record.simulation_mode = NcSimulationMode::Complete;
    } else {
        return refuse(setting.value, "Invalid for 'KorvexSimulation':");
    }
    setting.record.simulation_given = SimulationGiven::InDeployment;
    return Accepted;
}

Verdict check_cyclic_data_task_class(const Setting& setting) {
    if (setting.record.interface_type == InterfaceType::Hvl) return refuse(setting.name, "Not for axes at HVL IF");
    return Accepted;
}

Verdict set_parameter_tables_off(const Setting& setting) {
    setting.summary.parameter_tables_off = byte_value(setting.value);
    log_warning(kOwnSoftwareId, "%s=\"%s\"", LogText(setting.name).c_str(), LogText(setting.value).c_str());
    return Accepted;
}

Verdict set_idle_task_priority(const Setting& setting) {
    setting.summary.idle_task_priority = decimal_value(setting.value);
    log_warning(kOwnSoftwareId, "%s: %" PRIu32, LogText(setting.name).c_str(), setting.summary.idle_task_priority);
    return Accepted;
}

/// The value of an attribute that gives one interface a number.
struct InterfaceNumber {
    std::string_view interface;
    uint8_t number;
};

/// The two words name the parts of the value in the entry that explains a syntax error.
std::optional<InterfaceNumber> parse_interface_number(const Setting& setting, const char* interface_word,
                                                      const char* number_word) {
    const SplitText parts = string_copy_until_separator(setting.value);
    const std::string_view number = parts.rest.value_or("");
    if (!number.empty() && is_digit(number.front())) return InterfaceNumber{parts.item, byte_value(number)};
    log_error(0, "%s=\"<%s>,<%s>\"", LogText(setting.name).c_str(), interface_word, number_word);
    log_error(0, "Syntax error: %s %s", number_word, number.empty() ? "missing" : "is no decimal number");
    return std::nullopt;
}

Verdict set_hvl_task_class(const Setting& setting) {
    const auto given = parse_interface_number(setting, "HVL_IF_Name", "TaskClassNumber");
    if (!given) return Refused;
    HvlIf* const interface = find_interface(setting.summary.hvl, given->interface);
    if (interface == nullptr) return write_log_if_not_in_nccfg(given->interface, InterfaceType::Hvl);
    log_info(kOwnSoftwareId, "%s: TaskClassNumber = %u", interface_text(interface->name).c_str(), given->number);
    if (interface->task_class != 0 && interface->task_class != given->number) {
        return refuse(setting.name, "Different values for TaskClassNumber for one HVL IF");
    }
    if (given->number == 0) return refuse(setting.name, "\"TaskClassNumber = 0\" is not allowed");
    interface->task_class = given->number;
    return Accepted;
}

Verdict set_cycle_time_mode(const Setting& setting) {
    const auto given = parse_interface_number(setting, "PLK_IF_Name", "DriveCycleTimeMode");
    if (!given) return Refused;
    PlkIf* const interface = find_interface(setting.summary.powerlink, given->interface);
    if (interface == nullptr) return write_log_if_not_in_nccfg(given->interface, InterfaceType::Powerlink);
    log_info(kOwnSoftwareId, "%s: KorvexCycleTimeMode = %u", interface_text(interface->name).c_str(), given->number);
    interface->cycle_time_mode = given->number;
    return Accepted;
}

/// The objects that may have an attribute.
struct Scope {
    bool (*allows)(const NcObjDepl&);
    bool ignored_for_manager;
    std::string_view refusal;
};

constexpr bool is_manager(const NcObjDepl& record) {
    return record.type == Type::Manager;
}

constexpr Scope kAll{[](const NcObjDepl&) { return true; }, false, ""};
constexpr Scope kManager{is_manager, false, "Only for 'ncMANAGER'"};
constexpr Scope kManagerOption{is_manager, false, "Attribute only for 'ncMANAGER'"};
constexpr Scope kAxes{[](const NcObjDepl& record) { return is_axis(record.type); }, true,
                      "Only for 'ncAXIS', 'ncV_AXIS'"};
constexpr Scope kRealAxis{[](const NcObjDepl& record) { return record.type == Type::Axis; }, true, "Only for 'ncAXIS'"};
constexpr Scope kHvlAxis{
    [](const NcObjDepl& record) { return record.type == Type::Axis && record.interface_type == InterfaceType::Hvl; },
    true, "Only for 'ncAXIS' at HVL IF"};
constexpr Scope kAxisOrManager{[](const NcObjDepl& record) { return record.type == Type::Axis || is_manager(record); },
                               false, "Only for 'ncAXIS', 'ncMANAGER'"};

struct Attribute {
    std::string_view name;
    Scope scope;
    std::string_view NcObjDepl::*text;  ///< Where the value is kept as it stands, if anywhere.
    Verdict (*apply)(const Setting&);   ///< Runs after that, if there is more to do.
};

constexpr Attribute kCommonAttributes[] = {
    {"Name", kAll, &NcObjDepl::access_name},
    {"AccessName", kAll, &NcObjDepl::access_name},
    {"InterfaceName", kAll, &NcObjDepl::interface_name},
    {"InterfaceType", kAll, nullptr, set_interface_type},
    {"NodeNumber", kAll, nullptr, set_node},
    {"Channel", kAll, nullptr, set_channel},
    {"Type", kAll, nullptr, set_type},
    {"KorvexParameterModule", kAll, &NcObjDepl::parameter_modules},
    {"Disabled", kAll, nullptr, skip_if_disabled},
    {"PLCopen_Disabled", kAxes, &NcObjDepl::plcopen_disabled, check_plcopen_disabled},
    {"HVL_AX_HwPv", kHvlAxis, &NcObjDepl::hvl_hardware_name},
    {"HVL_IF_TaskClass", kManager, nullptr, set_hvl_task_class},
    {"KorvexSimulation", kAxes, nullptr, set_simulation},
    {"CNC_Enabled", kRealAxis, nullptr, set_cnc_enabled},
    {"PLCopen_CyclicData_TaskClass", kAxes, &NcObjDepl::plcopen_cyclic_data_task_class, check_cyclic_data_task_class},
};

/// In a module of the other NC software these are ignored.
constexpr Attribute kOwnAttributes[] = {
    {"InitParameterModule", kAll, &NcObjDepl::init_parameter_module},
    {"NcManCtrl", kManager, &NcObjDepl::nc_man_ctrl},
    {"KorvexPar_Krx10cfg_Disabled", kManagerOption, nullptr, set_parameter_tables_off},
    {"NetBasisInitNr", kManager, &NcObjDepl::net_basis_init_nr},
    {"PLCopen_ModPos", kAxes, &NcObjDepl::plcopen_mod_pos},
    {"NetworkInit", kAxisOrManager, &NcObjDepl::network_init},
    {"PrioNcIdleTask", kManagerOption, nullptr, set_idle_task_priority},
    {"KorvexCycleTimeMode", kManager, nullptr, set_cycle_time_mode},
};

const Attribute* find_attribute(std::span<const Attribute> attributes, std::string_view name) {
    const auto found = std::ranges::find(attributes, name, &Attribute::name);
    return found != attributes.end() ? &*found : nullptr;
}

Verdict apply(const Setting& setting) {
    const Attribute* attribute = find_attribute(kCommonAttributes, setting.name);
    if (attribute == nullptr && setting.own_software()) attribute = find_attribute(kOwnAttributes, setting.name);
    if (attribute == nullptr || (attribute->scope.ignored_for_manager && is_manager(setting.record))) return Accepted;
    if (!attribute->scope.allows(setting.record)) return refuse(setting.name, attribute->scope.refusal);
    if (attribute->text != nullptr) setting.record.*attribute->text = setting.value;
    return attribute->apply != nullptr ? attribute->apply(setting) : Accepted;
}

}  // namespace

Verdict read_attributes(StartupSummary& summary, nc_xml_ctx& xml, DeployedObject& object) {
    while (const auto attribute = nc_xmlAttrNext_GetData(xml)) {
        if (xml.malformed) break;
        const Verdict verdict = apply({summary, object, object.record, attribute->name, attribute->value});
        if (verdict != Accepted) return verdict;
    }
    // Whoever walks the document reports that it is broken.
    return xml.malformed ? Skipped : Accepted;
}

Verdict refuse(std::string_view reason) {
    log_error_text(reason);
    return Refused;
}

Verdict refuse(std::string_view subject, std::string_view reason) {
    log_error_text(subject);
    return refuse(reason);
}

Verdict write_log_if_not_in_nccfg(std::string_view name, InterfaceType type) {
    log_error_text(name);
    switch (type) {
        case InterfaceType::Can: log_error(0, "IF Type: CAN"); break;
        case InterfaceType::Powerlink: log_error(0, "IF Type: Powerlink"); break;
        case InterfaceType::Hvl: log_error(0, "IF Type: HVL"); break;
        default: log_error(0, "IF Type: %u (invalid ?)", static_cast<unsigned>(type)); break;
    }
    return refuse("IF not in NC configuration");
}

}  // namespace krx
