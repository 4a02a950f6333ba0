// What an engineering tool puts on a controller for the drive manager.
#include "sim/project/project.h"

#include <algorithm>
#include <stdexcept>

namespace sim {
namespace {

NcObject* find(std::vector<NcObject>& objects, const std::string& attribute, const std::string& value) {
    const auto found =
        std::ranges::find(objects, value, [&](const NcObject& object) { return object.value(attribute); });
    return found != objects.end() ? &*found : nullptr;
}

}  // namespace

NcObject& Project::object(const std::string& name) {
    NcObject* const found = find(objects, "Name", name);
    if (found == nullptr) throw std::invalid_argument("the project has no object " + name);
    return *found;
}

NcObject& Project::manager() {
    NcObject* const found = find(objects, "Type", "ncMANAGER");
    return found != nullptr ? *found : objects.emplace_back(NcObject::manager());
}

void Project::install(ModuleStore& store) const {
    if (store.find("krx10man") == nullptr) store.install_library("krx10man", manager_version);
    for (const NcModuleSpec& module :
         {configuration_module(configuration), deployment_module(deployment_xml(objects))}) {
        if (store.find(module.name) == nullptr) store.install(build_nc_module(module));
    }
    if (!with_firmware) return;
    if (store.find("krx10bsl") == nullptr) store.install(firmware(FirmwareKind::BootLoader));
    if (store.find("krx10sys") == nullptr) store.install(firmware(FirmwareKind::System));
}

}  // namespace sim
