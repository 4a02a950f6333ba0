// The records and attributes of the hardware tree.
#include "drive/services/hardware/tree_entries.h"

#include <algorithm>
#include <array>
#include <optional>

#include "drive/core/network/powerlink_driver.h"
#include "drive/core/support/error_log.h"
#include "platform/hardware_tree.h"

namespace krx {
namespace {

using Component = HardwareSurvey::Component;
using Tree = HardwareSurvey::Tree;

struct Family {
    uint8_t hardware_type;
    const char* card_type;
    uint32_t motor_kind;
};

constexpr Family kFamilies[] = {
    {1, "KORVEX", 0},     {4, "KORVEXalpha", 1}, {5, "KORVEXalpha", 1}, {6, "KORVEXalpha", 1},
    {7, "KORVEXbeta", 2}, {8, "KORVEXalpha", 1}, {9, "KORVEXalpha", 1}, {12, "KORVEXgamma", 3},
};
constexpr const char* kMotorType = "KORVEXdelta";
constexpr uint8_t kTypeWithoutComponents = 18;
constexpr uint8_t kTypeWithNetworkCard = 1;  ///< Its first slot holds the network interface.
constexpr uint32_t kVdgTypeOfComponent = 2;

/// Leaves out what is empty or 0, and is always terminated.
class Attributes {
public:
    void add(const char* name, const char* text) {
        if (*text != '\0') list_[count_++] = {.name = name, .text = text};
    }
    void add(const char* name, uint32_t number) {
        if (number != 0) list_[count_++] = {.name = name, .number = number};
    }
    [[nodiscard]] const hwtree::Attribute* data() const { return list_.data(); }

private:
    std::array<hwtree::Attribute, 7> list_{};  ///< A drive has the most: six.
    size_t count_ = 0;
};

std::optional<uint32_t> prepare_node(const NcMod& drive) {
    if (drive.kind != NcDriveKind::Powerlink) return std::nullopt;
    const nc_list& manager = *drive.manager;
    const DriverName name = station_name(drive);
    pl::NameQuery query{.name = name.c_str()};
    if (driver_action(manager, 0, pl::Action::GetIdent, query) != pl::kOk) return std::nullopt;
    if (manager.plk.plAction(query.result, pl::Action::PnpPrepare, nullptr, 0) != pl::kOk) return std::nullopt;
    return query.result;
}

/// Nothing for a component that is not to be entered.
std::optional<hwtree::Component> record_of(const HardwareComponent& component, uint8_t hardware_type) {
    if (component.kind == Component::Drive) return hwtree::Component{};
    if (!component.present || hardware_type == kTypeWithoutComponents) return std::nullopt;

    const bool motor = component.kind == Component::Motor;
    const Family* family = std::ranges::find(kFamilies, hardware_type, &Family::hardware_type);
    if (family == std::end(kFamilies)) {
        log_error(0,
                  motor ? "KrxHwInfo_InsertHwTree(motor): Undefined KORVEX type %u"
                        : "KrxHwInfo_InsertHwTree(plug-in card): Undefined KORVEX type %u",
                  hardware_type);
        return std::nullopt;
    }
    return hwtree::Component{.kind = motor ? family->motor_kind : component.product_code,
                             .type_name = motor ? kMotorType : family->card_type,
                             .index = component.index + 1U};
}

void enter(const NcMod& drive, const HardwareComponent& component, hwtree::Component record) {
    const DriveIdentity& identity = drive.identity;
    const bool is_drive = component.kind == Component::Drive;
    const bool is_network_card =
        component.kind == Component::Slot && component.index == 0 && identity.hardware_type == kTypeWithNetworkCard;
    const auto firmware = nc_version_to_string(identity.system_version);

    Attributes attributes;
    attributes.add("BarCode_String", component.serial.data());
    attributes.add("PluggedOrderNumber", component.order.data());
    if (component.revision.front() != '\xFF') attributes.add("HardwareRevision_String", component.revision.data());
    if (is_drive && identity.system_version != 0) attributes.add("FirmwareVersion_String", firmware.c_str());
    attributes.add("Serial_Number", component.serial_number);
    if (is_drive) {
        attributes.add("PlugModuleSuppressWarning", 1);
    } else if (!is_network_card) {
        attributes.add("VdgType", kVdgTypeOfComponent);
    }

    record.attributes = attributes.data();
    const pl::Status result =
        driver_action(*drive.manager, drive.boot.survey.tree_node, pl::Action::PnpPlugged, record);
    if (result != pl::kOk) log_error(0, "KrxHwInfo_InsertHwTree(): plAction(PNP_PLUGGED) error=%u", result);
}

}  // namespace

void KrxHwInfo_InsertHwTree(NcMod& drive, const HardwareComponent& component) {
    HardwareSurvey& survey = drive.boot.survey;
    if (survey.tree == Tree::Unknown) {
        const std::optional<uint32_t> node = prepare_node(drive);
        survey.tree = node ? Tree::NodeFound : Tree::None;
        survey.tree_node = node.value_or(0);
    }
    if (survey.tree != Tree::NodeFound) return;
    if (const auto record = record_of(component, drive.identity.hardware_type)) enter(drive, component, *record);
}

void KrxHwInfo_CreateHwTreeTextFile(const char* path) {
    decltype(&hwtreeShowEx) show = nullptr;
    hwtree::OpenFile* open = nullptr;
    hwtree::CloseFile* close = nullptr;
    get_p_yt_function("_hwtreeShowEx", show, BindLevel::Warning);
    get_p_yt_function("_fopen", open, BindLevel::Warning);
    get_p_yt_function("_fclose", close, BindLevel::Warning);
    if (show == nullptr || open == nullptr || close == nullptr) return;

    hwtree::File* file = open(path, "w");
    if (file == nullptr) return;
    show(file, hwtree::kShowAll, hwtree::kRoot, 1);
    close(file);
}

}  // namespace krx
