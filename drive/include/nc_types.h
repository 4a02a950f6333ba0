// The pieces that the application structures of all NC object types have in common.
//
// Motion libraries share these records with the manager byte for byte. The comment behind a member begins with its
// byte offset: from the start of the application structure or, for a piece that is used in several places, from the
// start of the piece. Flags are bytes that hold 0 or 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "drive/include/error_numbers.h"
#include "drive/include/parameter_ids.h"

namespace krx {

struct nc_list;
struct NcObj;

static_assert(sizeof(void*) == 4, "the shared records hold 4-byte addresses");

/// Bytes of a shared record that the manager gives no meaning.
template <std::size_t N>
using Reserved = std::array<uint8_t, N>;

/// What every shared record must be: plain bytes of a fixed size, laid out alike on all processors.
template <typename T, std::size_t Size>
inline constexpr bool kIsSharedRecord = std::is_standard_layout_v<T>&& std::is_trivially_copyable_v<T> &&
                                        sizeof(T) == Size && alignof(T) <= 4;

enum class NcObjType : uint16_t { Axis = 1, Module = 3, VirtualAxis = 4, Trace = 11, Manager = 12 };

/// The network of a drive, as application structures and the network trace show it.
enum class NcNetworkKind : uint16_t { Can = 0, Powerlink = 1, Hvl = 0x81 };

/// The network of a drive, as addresses and modules name it.
enum class NcDriveKind : uint16_t { Powerlink = 0x8001, Hvl = 0x8081 };

constexpr NcNetworkKind network_kind_of(NcDriveKind kind) {
    return static_cast<NcNetworkKind>(static_cast<uint16_t>(kind) & 0x7FFF);
}

/// Whom an NC object or an NC data module belongs to.
enum class NcSoftwareId : uint8_t { Manager = 128, Cnc = 144 };

/// How far the start-up of a drive has come.
enum class NetPhase : uint8_t {
    Stopped = 0,
    Reinitialising = 1,
    ReadingBootState = 9,
    InBootLoader = 10,
    ChangingToBootLoader = 20,
    BootLoaderDownload = 30,
    BootLoaderDownloadToOthers = 31,
    SystemDownload = 40,
    SystemDownloadToOthers = 41,
    ChangingToSystem = 50,
    CyclicSetup = 60,
    InitialParameters = 70,
    HardwareInfo = 80,
    Running = 90,
};

/// The drive behind an object. All zero until the start-up has identified it.
struct NcHardwareInfo {
    uint16_t valid;             ///< 76
    uint8_t hardware_type;      ///< 78
    uint8_t hardware_revision;  ///< 79
    uint8_t product_type;       ///< 80
    uint8_t power_stages;       ///< 81
    Reserved<2> reserved82;     ///< 82
    uint32_t product_code;      ///< 84
    uint32_t serial_number;     ///< 88
};

/// Opens every application structure. The address of a structure is the handle of its object.
struct NcStructHeader {
    NcObj* object;               ///< 0
    uint16_t size;               ///< 4 Of the part that belongs to the motion library.
    Reserved<2> reserved6;       ///< 6
    uint16_t manager_version;    ///< 8
    uint16_t drive_version;      ///< 10 Of the drive's operating system.
    Reserved<4> reserved12;      ///< 12
    NcNetworkKind network_kind;  ///< 16
    uint16_t interface_index;    ///< 18
    uint16_t node;               ///< 20
    NcObjType type;              ///< 22
    uint16_t channel;            ///< 24 Counted from 0. Tells the two trace objects apart.
    Reserved<2> reserved26;      ///< 26
    std::array<char, 48> name;   ///< 28 May be empty.
    NcHardwareInfo hardware;     ///< 76
};
static_assert(kIsSharedRecord<NcStructHeader, 92>);
static_assert(offsetof(NcStructHeader, network_kind) == 16 && offsetof(NcStructHeader, name) == 28 &&
              offsetof(NcStructHeader, hardware) == 76);

/// Errors of an object that wait to be acknowledged.
struct NcErrorCounts {
    uint8_t errors;          ///< 0 Numbers below 32768, but for those of function blocks.
    uint8_t warnings;        ///< 1 Numbers from 32768.
    uint8_t function_block;  ///< 2 Numbers 29200 to 29699.
    uint8_t spare;           ///< 3 Cleared with the counts.
};

enum class NcTextStatus : uint16_t {
    Ok = 0,
    NoBuffer = 1,
    BufferTooSmall = 2,
    Failed = 3,  ///< The buffer holds the reason.
};

/// Asks for the text of an error record. It is under way while `lines` is 0 and `status` is `Ok`.
struct NcTextRequest {
    static constexpr uint16_t kStringLines = 0x1;  ///< Every line ends with a NUL.
    static constexpr uint16_t kBreakAtBlank = 0x2;
    static constexpr uint32_t kMinBufferSize = 40;

    uint16_t lines;              ///< 12 In the message block, as are the offsets below.
    NcTextStatus status;         ///< 14
    uint16_t format;             ///< 16 `kStringLines`, `kBreakAtBlank`
    uint16_t columns;            ///< 18
    std::array<char, 12> table;  ///< 20 An error-text module; empty for the built-in English texts.
    uint32_t buffer_size;        ///< 32
    char* buffer;                ///< 36
    const err_rec* record;       ///< 40 Null for the record that the message block shows.
};

/// A value that the library has sent to the drive through the message subject.
struct NcMsgCommand {
    uint16_t value;  ///< 44 In the message block.
    uint8_t done;    ///< 46
    uint8_t error;   ///< 47
};

/// Shows an object's errors one at a time. Also the request that `message_text_export` takes.
struct NcMsgBlock {
    NcErrorCounts count;   ///< 0
    err_rec record;        ///< 4 The oldest error not yet acknowledged.
    NcTextRequest text;    ///< 12
    NcMsgCommand command;  ///< 44 Axes and virtual axes only.
};
static_assert(kIsSharedRecord<NcMsgBlock, 48>);
static_assert(offsetof(NcMsgBlock, text.lines) == 12 && offsetof(NcMsgBlock, text.buffer) == 36);

enum class NcDataObjectType : uint16_t {
    DataModule = 0,
    File = 1,
    DatedFile = 2,             ///< Date and time are appended to the name.
    DatedDataModule = 0xFFFF,  ///< The manager names it after day and time. Parameter traces only.
};

/// Anything but `Binary` is for the results of a parameter trace only.
enum class NcDataObjectFormat : uint16_t { Binary = 0, Csv = 1, Text = 2 };

/// Names the data module or file that a job writes or reads, and tells how the job ended.
struct NcDataObject {
    uint32_t ident;               ///< 0 Of the data module written or read.
    uint8_t done;                 ///< 4
    uint8_t error;                ///< 5
    Reserved<2> reserved6;        ///< 6
    std::array<char, 32> name;    ///< 8
    std::array<char, 32> device;  ///< 40
    NcDataObjectType type;        ///< 72
    NcDataObjectFormat format;    ///< 74

    void clear_result() {
        ident = 0;
        done = error = 0;
    }
};
static_assert(kIsSharedRecord<NcDataObject, 76> && offsetof(NcDataObject, type) == 72);

/// When a parameter trace triggers. The Enter, Leave and Goes conditions wait for the change.
enum class NcTriggerCondition : uint8_t {
    Off = 0,
    InWindow = 20,
    EnterWindow = 24,
    OutOfWindow = 30,
    LeaveWindow = 34,
    AboveWindow = 40,
    GoesAboveWindow = 44,
    BelowWindow = 50,
    GoesBelowWindow = 54,
};

/// The state of a parameter trace. Drives report further values; all above `Done` mean that it records.
enum class NcTraceStatus : uint8_t {
    Idle = 0,
    Done = 1,
    Started = 20,
    Blocked = 21,  ///< The trace object of the diagnostics interface is recording.
};

constexpr bool is_recording(NcTraceStatus status) {
    return status > NcTraceStatus::Done;
}

enum class NcExclusiveRequest : uint16_t { None = 0, Enter = 1, Leave = 2, Refused = 0xFFFF };

enum class NcExclusiveStatus : uint16_t {
    None = 0,
    On = 1,  ///< Also has the manager keep the axis's PLCopen state up to date.
    Off = 2,
    Busy = 3,
    NoFreeCopy = 10911,
    CopyNotFound = 10912,
};

/// Where the commissioning tool places its requests. Only axes and virtual axes know the exclusive mode.
struct NcTestBlock {
    static constexpr uint16_t kRequestAgain = 0xFFFF;  ///< Left in `action_request` while the action answers busy.

    NcExclusiveRequest exclusive_request;  ///< 0
    uint16_t action_request;               ///< 2 Not 0 while an action is wanted.
    uint16_t subject;                      ///< 4
    uint16_t action;                       ///< 6
    NcExclusiveStatus exclusive_status;    ///< 8
    uint16_t action_result;                ///< 10
    void* work_structure;                  ///< 12 The structure that the tool is to work on.
    Reserved<32> reserved16;               ///< 16
};
static_assert(kIsSharedRecord<NcTestBlock, 48> && offsetof(NcTestBlock, work_structure) == 12);

/// Data type and length in bytes of a drive parameter; both -1 for an unknown one.
struct NcParInfo {
    int16_t type;    ///< 0
    int16_t length;  ///< 2
};

}  // namespace krx
