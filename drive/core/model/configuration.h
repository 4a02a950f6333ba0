// The records of the configuration module "krx10cfg" and of the deployment, as the running manager keeps them.
// All of it is written in init phase 0 and only read afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "drive/core/support/text.h"
#include "drive/include/axis_struct.h"

namespace krx {

enum class NetworkStartMode : uint8_t {
    BasisInitOff = 0,
    Normal = 1,  ///< So is every value without a name.
    Mode2 = 2,
    OnRequest = 3,  ///< Nothing starts before the application asks for it.
};

/// Which axes get their PLCopen state computed each cycle; any other value means none.
enum class PlcOpenStateMode : uint8_t { OnRequest = 0, AllAxes = 1 };

/// The start of section 2 of the configuration module; the interface records follow it.
struct NcConfigHead {
    static constexpr uint16_t kFormatMarker = 0xFFFE;
    static constexpr uint16_t kIgnoreOtherManager = 1U << 0;

    uint16_t format_marker;               ///< 0
    uint16_t trace_records_per_drive;     ///< 2
    uint16_t shared_buffer_size;          ///< 4
    uint8_t task_class;                   ///< 6: 0 means 1.
    uint8_t structures_in_variables;      ///< 7: 1 looks access names up as process variables.
    uint8_t broadcast_download;           ///< 8: the operating system may go to all drives at once.
    uint8_t reset_after_download;         ///< 9: 0 means that the drives are restarted by hand.
    uint8_t safety_logger;                ///< 10
    uint8_t live_sign_control;            ///< 11: 0 switches the drives' own supervision off.
    NetworkStartMode start_mode;          ///< 12
    uint8_t automatic_start;              ///< 13
    uint8_t wait_for_drives;              ///< 14: the start-up goes on only once a drive has answered.
    uint8_t report_boot_delays;           ///< 15
    PlcOpenStateMode plcopen_state_mode;  ///< 16
    uint8_t trace_actions;                ///< 17: 1 records NC actions in the network trace.
    uint8_t trace_mc_actions;             ///< 18: 1 records the PLCopen library's own entries too.
    uint8_t large_trace;                  ///< 19: the ring may hold more than 65535 records.
    uint8_t parallel_cam_transfer;        ///< 20
    uint8_t cam_task_class;               ///< 21: 0 means the manager's.
    uint8_t pdo_mapping_off;              ///< 22
    uint8_t verbose_pdo_mapping;          ///< 23
    uint16_t flags;                       ///< 24
    uint8_t reserved;                     ///< 26
    uint8_t can_interface_count;          ///< 27
};
static_assert(sizeof(NcConfigHead) == 28 && offsetof(NcConfigHead, start_mode) == 12 &&
              offsetof(NcConfigHead, flags) == 24);

/// The device name of an interface. A name of 32 characters fills the field and has no terminator.
using InterfaceName = std::array<char, 32>;
/// The same name terminated, for the driver and the logbook.
using InterfaceText = FixedText<32>;

[[nodiscard]] inline InterfaceText interface_text(const InterfaceName& name) {
    return InterfaceText(text_in(name));
}

/// A POWERLINK interface.
struct PlkIf {
    InterfaceName name;               ///< 0
    uint16_t mode;                    ///< 32: 1 selects the first set of acyclic channel modes.
    uint8_t plcopen_task_class;       ///< 34: where the PLCopen cyclic data run; 0 for nowhere in particular.
    uint8_t time_stamps;              ///< 35: broadcast records carry a time stamp.
    uint8_t node_count;               ///< 36: written by the reader.
    uint8_t cycle_time_mode;          ///< 37: sent to the drives unless 0.
    std::array<uint16_t, 253> nodes;  ///< 38: ends at the first 0.

    std::span<const uint16_t> used_nodes() const { return {nodes.data(), node_count}; }
};
static_assert(sizeof(PlkIf) == 544 && offsetof(PlkIf, node_count) == 36 && offsetof(PlkIf, nodes) == 38);

/// An interface whose drives are computed inside the controller.
struct HvlIf {
    InterfaceName name;               ///< 0
    uint16_t data_size;               ///< 32
    uint8_t time_stamps;              ///< 34
    uint8_t task_class;               ///< 35
    std::array<uint8_t, 3> reserved;  ///< 36
    uint8_t node_count;               ///< 39: written by the reader.
    std::array<uint16_t, 200> nodes;  ///< 40: ends at the first 0.

    std::span<const uint16_t> used_nodes() const { return {nodes.data(), node_count}; }
};
static_assert(sizeof(HvlIf) == 440 && offsetof(HvlIf, task_class) == 35 && offsetof(HvlIf, nodes) == 40);

/// The word that the deployment attribute "NcManCtrl" gives.
struct ManagerFlags {
    enum Bit : uint32_t {
        kNoSoftwareReset = 1U << 1,
        kResetBootLoaderToo = 1U << 2,
        kNoCyclicModuleDataRead = 1U << 3,
        kNoLiveSignSupervision = 1U << 8,
        kNoAutomaticErrorRead = 1U << 9,
        kFactorsBlocked = 1U << 12,
        kTestWithoutMoveAbort = 1U << 16,
        kTestInPlace = 1U << 17,
        kTraceDiagnostics = 1U << 20,
        kDumpHardwareTree = 1U << 21,
        kUserLogEvents = 1U << 22,
        kIoImageForbidden = 1U << 30,
        kIoImageRequested = 1U << 31,
    };

    uint32_t word = 0;

    bool has(Bit bit) const { return (word & bit) != 0; }
    uint8_t io_image_option() const { return (word >> 24) & 0x7U; }
};

/// What the attribute "NetworkInit" says, for the manager or for the drive of one axis.
struct NetworkInitSettings {
    bool basis_init_off = false;
    bool automatic_init_off = false;
};

enum class SimulationGiven : uint8_t { No = 0, InDeployment = 1, ByTarget = 2 };

/// One "NcObject" element of a deployment module. The texts point into the module, which stays attached.
struct NcObjDepl {
    enum class InterfaceType : uint16_t { Can = 0, Powerlink = 1, Hvl = 129, Empty = 65534, NotGiven = 65535 };
    enum class Type : uint16_t { Axis = 1, Module = 3, VirtualAxis = 4, Manager = 254, NotGiven = 65535 };

    InterfaceType interface_type = InterfaceType::NotGiven;
    uint16_t interface_index = 0;
    uint16_t node = 0;
    Type type = Type::NotGiven;
    uint16_t channel = 0;  ///< From 0.
    uint8_t software_id = 0;
    uint8_t cnc_enabled = 0;
    SimulationGiven simulation_given = SimulationGiven::No;
    NcSimulationMode simulation_mode = NcSimulationMode::Off;
    bool standard_mapping_module = false;

    std::string_view access_name;
    std::string_view interface_name;
    std::string_view init_parameter_module;
    std::string_view parameter_modules;  ///< "KorvexParameterModule": a list of module names.
    std::string_view nc_man_ctrl;
    std::string_view net_basis_init_nr;
    std::string_view network_init;
    std::string_view plcopen_mod_pos;
    std::string_view plcopen_disabled;
    std::string_view plcopen_cyclic_data_task_class;
    std::string_view hvl_hardware_name;

    NcObj* object = nullptr;           ///< Null if no NC object matches the record.
    void* process_variable = nullptr;  ///< The application structure, if the access name is one.
};

}  // namespace krx
