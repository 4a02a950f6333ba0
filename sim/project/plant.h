// A controller with a project, networks of simulated drives and the real drive manager:
//
//     sim::Plant plant;
//     plant.boot({.drives = 2});
//     plant.drive(1).unplug();
//
// Whatever is to differ from the defaults is set before: the project, further modules, networks and single drives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "drive/include/entry_record.h"
#include "drive/include/manager_struct.h"
#include "sim/kernel/controller.h"
#include "sim/peers/powerlink_driver.h"
#include "sim/peers/virtual_drive_library.h"
#include "sim/project/project.h"

namespace sim {

/// Drives with current firmware, added to a network under the next free node numbers.
struct PlantDesign {
    size_t drives = 0;
    size_t channels = 1;  ///< Of each drive.
    bool virtual_axes = false;
    size_t network = 0;
};

class Plant : public Controller {
public:
    using Controller::Controller;

    Project project;

    // Building

    /// Adds a POWERLINK interface to the driver and to the configuration. The first is added when a drive needs it.
    Network& add_network(const NetworkDesign& design = {});

    /// A station whose drive has current firmware, to be changed at will and given to `add_drive`.
    StationDesign station(uint8_t node, size_t channels = 1) const;

    /// Puts a drive on the wire and deploys an axis for each of its channels.
    ServoDrive& add_drive(const StationDesign& design, size_t network_index = 0, bool virtual_axes = false);
    void add_drives(const PlantDesign& design);

    /// Deploys simulated axes on a POWERLINK interface, named like real ones. Nothing is put on the wire.
    void add_simulated_drive(uint8_t node, size_t channels = 1, size_t network_index = 0);

    /// Deploys an axis that is computed in the controller, named "HVL1_Axis7" for node 7 of the first HVL interface.
    /// Interfaces up to this one are added to the configuration if need be.
    void add_hvl_drive(uint8_t node, size_t interface_index = 0);

    /// "Axis7" and "Axis7_2" for channels 1 and 2 of node 7; "IF4_Axis7" on a network other than the first. A virtual
    /// axis has "Virtual" in front.
    std::string axis_name(uint8_t node, size_t channel = 1, size_t network_index = 0);

    // Starting

    /// Installs the project and opens the drive manager, without calling INIT.
    Module& open_manager(const PlantDesign& design = {});

    /// The same, and both init phases.
    Module& load_manager(const PlantDesign& design = {});

    /// The same, and runs until the start-up of all drives has ended, well or not. A Failure when it does not end.
    void boot(const PlantDesign& design = {}, Duration limit = 600s);

    // Looking inside

    ModuleStore& modules() { return service<ModuleStore>(); }
    ModuleObject& install(const NcModuleDesign& module) { return modules().install(build_nc_module(module)); }

    PowerlinkDriver& driver() { return service<PowerlinkDriver>(); }
    Network& network(size_t index = 0) { return driver().network(index); }
    ServoDrive& drive(uint8_t node, size_t network_index = 0) { return network(network_index).drive(node); }

    // These drives exist once the start-up has started their library.
    VirtualDriveLibraries& libraries() { return service<VirtualDriveLibraries>(); }
    ServoDrive& simulated_drive(uint8_t node, uint8_t network_index = 0) {
        return libraries().drive(VirtualDriveLibraries::Kind::Simulated, network_index, node);
    }
    ServoDrive& hvl_drive(uint8_t node, uint8_t interface_index = 0) {
        return libraries().drive(VirtualDriveLibraries::Kind::InController, interface_index, node);
    }

    /// The drive manager's element of the anchor chain; null when there is none.
    krx::nc_list_ele* entry_record();

    /// The structure of the manager object. A Failure, which quotes the error log, while no manager is published.
    krx::NcManagerStruct& manager_status();

    Module& manager_module() { return *manager_module_; }

private:
    Module* manager_module_ = nullptr;
};

}  // namespace sim
