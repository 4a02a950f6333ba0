#include "drive/core/boot/virtual_startup.h"

#include "drive/core/boot/identification.h"
#include "drive/core/network/hook_tasks.h"
#include "drive/core/network/virtual_interfaces.h"
#include "drive/core/support/error_log.h"
#include "drive/core/support/status.h"

namespace krx {
namespace {

/// What differs between the three libraries.
struct LibraryKind {
    const char* module;
    const char* log_name;
    const char* missing_text;
    NcErrorNumber missing;
    Transport transport;
    uint8_t hardware_type;
    void (*init_interface)(nc_list&, const vdrive::Configuration&, const vdrive::Interface&);
};

constexpr LibraryKind kFirstHvl{"krx10hvl",
                                "KRX10HVL",
                                "HVL object 'krx10hvl' does not exist",
                                NcErrorNumber::HvlLibraryMissing,
                                Transport::InController,
                                DriveIdentity::kInControllerType,
                                HVL_IF_Init};
constexpr LibraryKind kSecondHvl{"krx10hvl2",
                                 "KRX10HVL2",
                                 "Library krx10hvl2 does not exist",
                                 NcErrorNumber::HvlStartFailed,
                                 Transport::InController,
                                 DriveIdentity::kInControllerType,
                                 HVL_IF_Init};
constexpr LibraryKind kSimulation{"krx10sim",
                                  "KRX10SIM",
                                  "SIM object 'krx10sim' does not exist",
                                  NcErrorNumber::SimLibraryMissing,
                                  Transport::Simulated,
                                  DriveIdentity::kSimulatedType,
                                  SIM_IF_Init};

bool start(nc_list& manager, err_rec& status, VirtualLibrary& library, const LibraryKind& kind,
           const ncmod_properties& module) {
    if (!module.found()) {
        log_error_text(kind.missing_text);
        return set_error(status, kind.missing);
    }
    vdrive::Configuration& configuration = library.configuration;
    const bool own_class = configuration.task_class == manager.cycle.task_class;
    if (!own_class && !extra_HVL_task_install(manager, status)) return false;
    configuration.cycle_time_us = own_class ? manager.cycle.time : manager.hvl.cycle_time;
    configuration.network_time = own_class ? &manager.cycle.system_time : &manager.hvl.system_time;

    for (const vdrive::Interface& interface : library.interfaces())
        kind.init_interface(manager, configuration, interface);
    return HVL_CallStartFunction(library, status, module, kind.log_name);
}

void start_library(nc_list& manager, VirtualLibrary& library, const LibraryKind& kind) {
    if (library.interfaces().empty()) return;
    const ncmod_properties module = get_ncmod_properties_by_name(manager.yt, kind.module);
    err_rec status;
    const bool started = start(manager, status, library, kind, module);

    for (NcMod& drive : manager.drives) {
        const bool its_own = drive.transport == kind.transport && drive.task_class == library.configuration.task_class;
        if (!its_own || drive.init_error.failed()) continue;
        if (started) {
            HVL_Node_InitNcSysModDat(drive, kind.hardware_type, module.version, module.index);
        } else {
            drive.init_error = status;
        }
    }
}

}  // namespace

void start_virtual_libraries(nc_list& manager) {
    start_library(manager, manager.hvl.libraries[0], kFirstHvl);
    start_library(manager, manager.hvl.libraries[1], kSecondHvl);
    start_library(manager, manager.simulation, kSimulation);
}

}  // namespace krx
