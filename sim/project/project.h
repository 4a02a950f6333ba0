// What an engineering tool puts on a controller for the drive manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/project/configuration.h"
#include "sim/project/deployment.h"
#include "sim/project/firmware_module.h"
#include "sim/services/module_store.h"

namespace sim {

struct Project {
    uint16_t manager_version = kManagerVersion;
    ConfigurationDesign configuration;
    std::vector<NcObject> objects;     ///< They become the deployment module "KRX10MAP".
    bool with_firmware = true;         ///< "krx10bsl" and "krx10sys" are part of it.
    bool with_drive_libraries = true;  ///< "krx10hvl" and "krx10sim" are, if it has drives for them.

    /// The image that goes with the manager's version.
    Blob firmware(FirmwareKind kind) const { return build_firmware({.kind = kind, .version = manager_version}); }

    /// The object with this "Name", which must exist.
    NcObject& object(const std::string& name);

    /// The object that carries the manager's attributes; added on first use.
    NcObject& manager();

    /// Installs "krx10man", "krx10cfg", "KRX10MAP", the libraries and the firmware, but none whose name is in the store
    /// already.
    void install(ModuleStore& store) const;
};

}  // namespace sim
