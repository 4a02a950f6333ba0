// What an engineering tool puts on a controller for the drive manager.
#include "sim/project/project.h"

#include <algorithm>
#include <stdexcept>

#include "sim/kernel/config.h"
#include "sim/peers/virtual_drive_library.h"

namespace sim {
namespace {

// Gives the first match as a pointer into the vector, valid until objects are added or removed.
NcObject* find(std::vector<NcObject>& objects, const std::string& attribute, const std::string& value) {
    const auto found =
        std::ranges::find(objects, value, [&](const NcObject& object) { return object.value(attribute); });
    return found != objects.end() ? &*found : nullptr;
}

void install_drive_libraries(const Project& project, ModuleStore& store) {
    using Libraries = VirtualDriveLibraries;
    const auto install = [&](const std::string& name, Libraries::Kind kind) {
        // A library that is in the store already wins, so a test can put in its own beforehand.
        if (store.find(name) != nullptr) return;
        // The library's data section carries the project's system image, even when `with_firmware`
        // is off.
        const Blob data = Libraries::data_section(kind, project.firmware(FirmwareKind::System));
        store.install(build_module(
            {name, kModuleTypeProgram, project.manager_version, {{}, Libraries::function_section(), data}}));
    };
    const auto has = [&](const char* attribute, const auto& test) {
        return std::ranges::any_of(project.objects,
                                   [&](const NcObject& object) { return test(object.value(attribute)); });
    };
    // A configured HVL interface is enough, even without an axis on it, and so is an axis without
    // a configured interface.
    if (!project.configuration.hvl.empty() || has("InterfaceType", [](const auto& type) { return type == "HVL"; })) {
        install("krx10hvl", Libraries::Kind::InController);
    }
    // With a simulation target the library is installed whatever the objects say.
    if (config().simulation_target || has("KorvexSimulation", [](const auto& mode) { return !mode.empty(); })) {
        install("krx10sim", Libraries::Kind::Simulated);
    }
}

}  // namespace

// The reference points into `objects`, so adding an object may invalidate it.
NcObject& Project::object(const std::string& name) {
    NcObject* const found = find(objects, "Name", name);
    if (found == nullptr) throw std::invalid_argument("the project has no object " + name);
    return *found;
}

NcObject& Project::manager() {
    NcObject* const found = find(objects, "Type", "ncMANAGER");
    // An object of type "ncMANAGER" that was added by hand is used as it is. Otherwise one is
    // appended, which may invalidate references that `object` gave out before.
    return found != nullptr ? *found : objects.emplace_back(NcObject::manager());
}

// Works from the project's present state and does not change it. Each name is checked on its own,
// so a store that holds only a special "krx10cfg" still gets all the rest that applies.
void Project::install(ModuleStore& store) const {
    if (store.find("krx10man") == nullptr) store.install_library("krx10man", manager_version);
    for (const NcModuleDesign& module :
         {configuration_module(configuration), deployment_module(deployment_xml(objects))}) {
        if (store.find(module.name) == nullptr) store.install(build_nc_module(module));
    }
    if (with_drive_libraries) install_drive_libraries(*this, store);
    // Leaves out only the two firmware modules; everything above is installed by now.
    if (!with_firmware) return;
    if (store.find("krx10bsl") == nullptr) store.install(firmware(FirmwareKind::BootLoader));
    if (store.find("krx10sys") == nullptr) store.install(firmware(FirmwareKind::System));
}

}  // namespace sim
