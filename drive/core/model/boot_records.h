// What the start-up keeps for each drive. The drives are started in turns, so every step that takes more than one turn
// has its state here. All of it belongs to the idle task.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "drive/core/model/channels.h"
#include "drive/core/support/parameter_xml.h"

namespace krx {

struct NcObj;
struct NcSysModDescriptor;

/// The boot loader or the operating system.
enum class SysModKind : uint8_t { BootLoader = 1, System = 2 };

/// What tells one build of a system module from another.
struct SysModIdentity {
    uint32_t length = 0;
    uint16_t version = 0;
    std::array<uint8_t, 5> date{};

    bool operator==(const SysModIdentity&) const = default;
};

/// A system module as the drive reports it.
struct DrvSysMod {
    enum class State : uint8_t { Unread, Absent, Read };

    SysModIdentity identity;
    State state = State::Unread;
    err_rec error;  ///< Why it is unread.
};

struct DriveFirmware {
    DrvSysMod boot_loader;
    DrvSysMod system;
    bool system_available = false;  ///< The target holds an operating system for this hardware.
    bool read_cyclically = false;   ///< The drive is to be asked over the cyclic channel.
    bool cyclic_read_failed = false;
    ParData boot_loader_hardware{};  ///< The cyclic reading's answers about the hardware that each module is for.
    ParData system_hardware{};

    DrvSysMod& of(SysModKind kind) { return kind == SysModKind::BootLoader ? boot_loader : system; }
};

/// Reading the boot state.
struct BootStateRead {
    enum class Step : uint8_t { Start, CheckNode, Send, Await, Pause, Done };

    Step step = Step::Done;
    uint32_t pause_start = 0;  ///< Ticks.
    uint32_t node_status = 0;  ///< As the driver last reported it.
    bool change_requested = false;
    bool failed = false;
};

struct DriveDownload {
    const NcSysModDescriptor* selected = nullptr;  ///< The module that the drive is getting, until it drops out.
    bool needed = false;
    err_rec error;
    err_rec cause;  ///< The status of the download's requests, which explains `error`.
};

/// One request of a `BootCycPar` list.
struct BootCycParRecord {
    DrvParId par_id{};
    Access access = Access::Read;
    uint8_t length = 0;
    uint8_t channel = 0;
    uint8_t extra = 0;  ///< For the network trace.
    bool untraced = false;
    ParData data{};                     ///< To write, or as read.
    void* destination = nullptr;        ///< Also gets what was read.
    std::optional<ParData> expected{};  ///< A read that gives anything else stops the list.
};

/// Requests that go over the cyclic parameter channel one after another.
struct BootCycPar {
    enum class State : uint8_t { Send, Await, Mismatch, Done, Refused, ErrorAnswer, NoAnswer };
    /// How far the list's owner has come.
    enum class Phase : uint8_t { Start, Synchronise, Transfer, Finished };

    /// The longest list reads both system modules, in 17 requests.
    static constexpr size_t kCapacity = 20;

    std::array<BootCycParRecord, kCapacity> records{};
    uint8_t count = 0;
    uint8_t index = 0;
    State state = State::Send;
    Phase phase = Phase::Start;
};

/// Sending the initial parameters of one drive channel.
struct ParInitTransfer {
    /// `Send` holds a request that waits for its turn on a channel shared with stops.
    enum class State : uint8_t { Fetch, Send, Await, Done };
    /// Where the next parameter is looked for.
    enum class Step : uint8_t { Table, NextObject, NextName, CheckEncoder, NextParameter, Exhausted };

    struct Request {
        DrvParId par_id{};
        Access access = Access::Read;
        ParData data{};  ///< To write, or as read.
    };

    static constexpr size_t kLongestModuleName = 44;

    State state = State::Fetch;
    Step step = Step::Table;
    Request request;
    NcObj* object = nullptr;  ///< Whose parameters these are.

    Bytes long_value;             ///< What the segments still have to carry; zeros follow it.
    uint32_t long_remaining = 0;  ///< With those zeros.
    std::array<uint8_t, 16> converted{};

    uint32_t table_position = 0;

    uint8_t next_object = 0;
    uint8_t modules_begun = 0;     ///< Of the object.
    std::string_view names;        ///< The rest of the object's list of modules.
    std::string_view module_name;  ///< Empty while the table is sent.
    KrxParReader reader;
    uint32_t timer_start = 0;  ///< Ticks.
    bool encoder_busy = false;
};

/// The survey of a drive's hardware, one component after another.
struct HardwareSurvey {
    enum class Step : uint8_t { BuildList, Transfer, Done };
    enum class Component : uint8_t { Drive, Slot, Motor };
    enum class Tree : uint8_t { Unknown, NodeFound, None };

    /// What the drive answers about the current component.
    struct Answers {
        uint32_t product_type = 0;
        uint32_t product_code = 0;
        uint32_t serial_number = 0;
        uint32_t eprom_status = 0;
        uint16_t revision = 0;
        std::array<char, 18> order_text{};
        std::array<char, 48> motor_data{};
    };

    Step step = Step::BuildList;
    Component component = Component::Drive;
    uint8_t index = 0;  ///< Of the slot, or the motor's channel.
    uint8_t slot_count = 0;
    uint8_t power_stages = 0;
    Tree tree = Tree::Unknown;
    uint32_t tree_node = 0;
    Answers answers;
};

}  // namespace krx
