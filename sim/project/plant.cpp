// A controller with a project, networks of simulated drives and the real drive manager.
#include "sim/project/plant.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace sim {
namespace {

/// By the number of channels, from 1.
constexpr std::array<uint8_t, 3> kHardwareTypes{4, 5, 12};

}  // namespace

// The configuration gets only the name, the driver the whole design. Axes refer to their interface
// by this name, so both entries must carry the same one.
Network& Plant::add_network(const NetworkDesign& design) {
    project.configuration.powerlink.push_back({.name = design.name});
    return driver().add_network(design);
}

StationDesign Plant::station(uint8_t node, size_t channels) const {
    StationDesign design{.node = node};
    // One, two and three channels give types 4, 5 and 12. Any other count throws
    // std::out_of_range, 0 included, because the subtraction then wraps to a huge index.
    design.drive.hardware_type = kHardwareTypes.at(channels - 1);
    // Adding the node to the default serial number tells the drives of one network apart. The same
    // node on two networks gets the same number.
    design.drive.eprom.serial_number += node;
    // Both images take the manager version that the project has at this moment, so a different
    // version must be set before the station is made.
    design.drive.boot_loader = project.firmware(FirmwareKind::BootLoader);
    design.drive.system = project.firmware(FirmwareKind::System);
    // The fixed layout has no room for a third channel.
    if (channels > 2) design.mapping = PdoMapping::fixed(channels);
    return design;
}

ServoDrive& Plant::add_drive(const StationDesign& design, size_t network_index, bool virtual_axes) {
    // Only a first network with the default design is made here. A higher index needs its networks
    // added beforehand.
    if (driver().network_count() == 0) add_network();
    Network& wire = network(network_index);
    for (uint32_t channel = 1; channel <= design.drive.channel_count(); ++channel) {
        const Place place{.node = design.node, .channel = channel, .interface = wire.design.name};
        const std::string name = axis_name(design.node, channel, network_index);
        project.objects.push_back(NcObject::axis(name, place));
        // The virtual axis shares the place of the real one and differs in name and kind.
        if (virtual_axes) project.objects.push_back(NcObject::virtual_axis("Virtual" + name, place));
    }
    return wire.add_station(design).drive;
}

// The search for a free node goes on from the last one used: with nodes 1 and 3 on the wire, two
// new drives get 2 and 4. Until a network exists there is nothing to search, and the first
// `add_drive` creates it. Nodes of simulated axes count as free, since those axes are not on the
// wire.
void Plant::add_drives(const PlantDesign& design) {
    uint8_t node = 1;
    for (size_t added = 0; added < design.drives; ++added) {
        while (driver().network_count() > 0 && network(design.network).find(node) != nullptr) ++node;
        add_drive(station(node, design.channels), design.network, design.virtual_axes);
    }
}

void Plant::add_simulated_drive(uint8_t node, size_t channels, size_t network_index) {
    if (driver().network_count() == 0) add_network();
    for (uint32_t channel = 1; channel <= channels; ++channel) {
        const Place place{.node = node, .channel = channel, .interface = network(network_index).design.name};
        // A non-empty "KorvexSimulation" attribute is also what makes `Project::install` add the
        // library "krx10sim".
        project.objects.push_back(
            NcObject::axis(axis_name(node, channel, network_index), place).with("KorvexSimulation", "STANDARD"));
    }
}

void Plant::add_hvl_drive(uint8_t node, size_t interface_index) {
    constexpr uint16_t kDataSize = 48;
    auto& interfaces = project.configuration.hvl;
    // Fills the list up to the wanted index: index 1 on an empty list adds HVL1 and HVL2.
    while (interfaces.size() <= interface_index) {
        interfaces.push_back({.name = "HVL" + std::to_string(interfaces.size() + 1), .data_size = kDataSize});
    }
    // Taken after the loop, because adding interfaces may move the elements that the reference
    // points into.
    const std::string& name = interfaces[interface_index].name;
    project.objects.push_back(NcObject::axis(name + "_Axis" + std::to_string(node),
                                             {.node = node, .interface = name, .interface_type = "HVL"}));
}

std::string Plant::axis_name(uint8_t node, size_t channel, size_t network_index) {
    // The network is looked up only for an index above 0, so names on the first one can be formed
    // before any network exists.
    const std::string prefix = network_index > 0 ? network(network_index).design.name + "_" : "";
    return prefix + "Axis" + std::to_string(node) + (channel > 1 ? "_" + std::to_string(channel) : "");
}

// The order matters: `install` builds the configuration and the deployment from what the project
// holds at that moment, so the drives come first, and the modules must be in the store before the
// manager is opened. Objects added to the project later do not reach these modules.
Module& Plant::open_manager(const PlantDesign& design) {
    add_drives(design);
    project.install(modules());
    manager_module_ = &open(kDriveModule);
    return *manager_module_;
}

Module& Plant::load_manager(const PlantDesign& design) {
    Module& manager = open_manager(design);
    // Phase 1 runs only after phase 0 has returned 0. Anything else ends the start with a Failure.
    for (const uint32_t phase : {0, 1}) {
        if (manager.init(phase) != 0) throw Failure("the drive manager's INIT entry did not return 0");
    }
    return manager;
}

void Plant::boot(const PlantDesign& design, Duration limit) {
    load_manager(design);
    // A reference into the manager's own structure, so the condition below sees each change. It
    // can be had only after INIT, since `manager_status` throws while no manager is published.
    const krx::NcManagerStartup& startup = manager_status().startup;
    await([&] { return startup.done != 0; }, limit);
    // The structures show a running drive from the next cycle on.
    run_cycles(std::max<uint8_t>(project.configuration.task_class, 1), 1);
}

krx::nc_list_ele* Plant::entry_record() {
    // Elements of other owners may be in the chain, so the identifier decides, and the walk ends
    // at the first match or at null.
    auto* element = static_cast<krx::nc_list_ele*>(anchor().nc_manager_chain);
    while (element != nullptr && element->identifier != krx::nc_list_ele::kIdentifier) element = element->next;
    return element;
}

krx::NcManagerStruct& Plant::manager_status() {
    // Stays 0 when the element or its function is missing or no address is handed out. This value,
    // not the function's status, decides between the result and the Failure.
    uint32_t address = 0;
    if (const krx::nc_list_ele* element = entry_record(); element != nullptr && element->ncalloc_hw != nullptr) {
        // The address is handed out with an init error too.
        static_cast<void>(element->ncalloc_hw(krx::kGlobalNetwork, 1, static_cast<uint16_t>(krx::NcObjType::Manager), 1,
                                              &address, element->manager));
    }
    // The address is a 32-bit number, so the structure must lie where 32 bits can reach it.
    if (address != 0) return *reinterpret_cast<krx::NcManagerStruct*>(address);
    std::ostringstream text;
    text << "no drive manager is published; the error log:";
    for (const ErrorLogEntry& entry : error_log()) text << "\n  " << entry;
    throw Failure(text.str());
}

}  // namespace sim
