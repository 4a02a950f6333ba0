// NC actions: the subjects and actions that a motion library applies to an NC object, the results it gets, and the
// entries through which it does so.
#pragma once

#include "drive/include/drive_info.h"
#include "drive/include/nc_types.h"

namespace krx {

enum class NcSubject : uint16_t {
    Object = 0,
    Message = 1,
    Limits = 2,
    Movement = 3,  ///< Whichever one is active.
    Global = 4,    ///< All parameter groups.
    DigitalInputs = 102,
    Encoder = 103,
    Controller = 105,
    Homing = 106,
    BasisMove = 130,
    DiscreteMove1 = 131,    ///< By `target`, through parameter 168.
    DiscreteMove2 = 132,    ///< By `target`, through parameter 115.
    ContinuousMove2 = 133,  ///< At `speed2`.
    ContinuousMove1 = 134,  ///< At `speed1`.
    MoveOption = 137,
    Simulation = 150,
    DataBlock = 162,  ///< As `NcAxisStruct::data_block` describes it.
    Service = 165,
    StopConfiguration = 261,
    Cam = 282,
    Trace = 304,
    TraceConfig = 305,
    Network = 403,
    NetworkTrace = 404,
    DataModule = 466,
    ParTable = 563,  ///< As `NcAxisStruct::data_block` describes it.
    ParSequence = 565,
    ParTableRequest = 566,  ///< As an `NcDataBlockRequest` describes it.
    ParList = 567,
    Coupling = 568,

    // The basis movements of an axis with the movement option, in its first and its second variant.
    DiscreteMove1Option1 = 8323,
    DiscreteMove2Option1 = 8324,
    ContinuousMove2Option1 = 8325,
    ContinuousMove1Option1 = 8326,
    DiscreteMove1Option2 = 12419,
    DiscreteMove2Option2 = 12420,

    Setup = 16384,
    SetupMovement = 16387,
    SetupController = 16489,
    SetupAsynchronousMotor = 16525,
    SetupSynchronousMotor = 16526,
    SetupMotorPhasing = 16527,
    SetupCurrentRipple = 16528,
    SystemRestart = 33171,

    // Only for `McNcaction_pParStruct`, which needs no object.
    Parameter = 16,
    GlobalDataModule = 301,
    TaskClass = 65535,
};

inline constexpr uint16_t kSubjectWithOption = 0x2000;
inline constexpr uint16_t kSubjectSecondOption = 0x1000;

enum class NcAction : uint16_t {
    CallerTaskClass = 1,
    InstallHook = 2,
    Halt = 219,  ///< A basis movement.
    Acknowledge = 257,
    SwitchOn = 258,
    SwitchOff = 259,
    Start = 260,
    Stop = 261,
    Write = 264,
    Read = 265,
    Info = 268,
    Text = 271,
    Load = 276,
    ControllerCommand = 279,  ///< Passed on to the drive, like `SwitchOn` and `SwitchOff`.
    MessageCommand = 281,     ///< Sends `NcMsgBlock::command`.
    SetupCommand = 282,       ///< For a controller set-up that awaits it.
    WriteInputs = 288,
    Reset = 320,
    HardwareInfo = 322,
    ReleaseCommand = 335,
    Upload = 338,
    Download = 339,
    Save = 341,
    Send = 352,
    Receive = 353,
    BroadcastDataPoint = 354,
    Init = 512,
    AutoErrorReadOn = 523,
    AutoErrorReadOff = 524,
    StartAndSave = 601,  ///< A trace whose data are saved when it ends.
    SaveRecording = 679,
    FirstStart = 682,  ///< Of the network, where the configuration leaves that to the application.
    InitAndSwitchOn = 770,
    InitAndStart = 772,
    Exclude = 773,  ///< A drive from the start-up.
    LoadAndInit = 788,
    ResetAndInit = 832,
    DownloadAndInit = 851,
    SimulationCommand = 1282,  ///< Passed on to the drive, like `SwitchOn` and `SwitchOff`.
    WriteText = 1288,
    ReadText = 1289,
    InterfaceName = 1457,
    BlockTraceOn = 2306,  ///< The parameters of downloaded sequences appear in the network trace.
    BlockTraceOff = 2307,
    WriteReserved = 2312,  ///< This and the next four admit the parameter IDs of the PLCopen library.
    ReadReserved = 2313,
    InitReserved = 2560,
    WriteTextReserved = 3336,
    ReadTextReserved = 3337,
    ReleaseRecords = 4416,  ///< The network trace may overwrite all of its records again.
    KeepRecords = 4437,     ///< The network trace keeps the records written so far.
    ReadUntraced = 33033,
    BusNumber = 65534,        ///< Answered in place of a result.
    CyclicTaskClass = 65535,  ///< Answered in place of a result.
};

/// Bits within an action.
inline constexpr uint16_t kActionInit = 0x0200;
inline constexpr uint16_t kActionReservedIds = 0x0800;  ///< May also be added to every transfer.
inline constexpr uint16_t kActionUntraced = 0x8000;

/// Flags of `CNC_ncaction_hw`.
inline constexpr uint16_t kActionNoNetTrace = 0x0001;
inline constexpr uint16_t kActionOutsideManagerClass = 0x1000;  ///< No command step runs inside the call.
inline constexpr uint16_t kActionSecondStructure = 0x2000;      ///< See `NcAxisStruct::second_object`.
inline constexpr uint16_t kActionInManagerClass = 0x4000;       ///< The caller vouches for its task class.

/// What the entries answer. Any other value is the kernel's status for a message that could not be posted.
enum class NcIfResult : uint16_t {
    Ok = 0,
    Busy = 1,  ///< Try again; for an allocation: already there.
    ChainBroken = 10501,
    ManagerNotReady = 10530,
    InitError = 10600,
    ChainEmpty = 10650,
    ManagerNotFound = 10651,
    NotFound = 10703,
    InvalidTaskClass = 10704,
    InvalidLength = 10709,
    NetworkNotInitialised = 10710,
    ChannelUsedByPlcOpen = 10711,
    ChannelNotEnabled = 10712,
    RawChannelConflict = 10713,
    NotInstalled = 10720,
    InvalidHandle = 10721,
    InvalidSubject = 10722,
    InvalidAction = 10723,
    InvalidObjectType = 10724,
    ObjectNotReady = 10726,
    OutOfRange = 10728,
    NullData = 10729,
    ValueMissing = 10730,
    NullObject = 10731,
    SizeMismatch = 10732,
    NotPossibleNow = 10733,
    NoSafetyData = 10734,
    SafetyFormatMismatch = 10735,
    SafetyKindMismatch = 10736,
    SetupNotPrepared = 10737,
    UnknownSoftware = 10743,
};

// The arguments of `ncalloc_hw`. An object of a drive is addressed by its `NcDriveKind`, `node_address`, its
// `NcObjType` and its channel counted from 1.

constexpr uint16_t node_address(uint8_t interface_index, uint8_t node) {
    return static_cast<uint16_t>(interface_index << 8 | node);
}

/// The network of the trace objects and the manager object, which are at `kGlobalNode`, and of the pseudo requests.
inline constexpr uint16_t kGlobalNetwork = 0x8000;
inline constexpr uint16_t kGlobalNode = 1;
inline constexpr uint16_t kPseudoNode = 0xFFFF;

/// With `kPseudoNode`, `NcAllocType::Pseudo` and `NcPseudoIndex::Diagnostics`.
inline constexpr uint16_t kDiagnosticsNetwork = 0x8FFF;

/// Types of `ncalloc_hw` besides those of `NcObjType`.
enum class NcAllocType : uint16_t {
    RawOutput = 256,  ///< Indexed by `raw_channel_index`, as are the next three.
    RawInput = 257,
    RawUserOutput = 258,  ///< May be asked for before the drive has started.
    RawUserInput = 259,
    StatusWord = 272,
    HvlLibrary = 0xFFF0,        ///< Pseudo request with index 1 or 2.
    SimulationConfig = 0xFFF1,  ///< Pseudo request with index 1.
    Pseudo = 0xFFFF,            ///< Pseudo request with an `NcPseudoIndex`.
};

/// Channel and task class count from 1.
constexpr uint16_t raw_channel_index(uint8_t channel, uint8_t task_class, uint8_t length) {
    return static_cast<uint16_t>(channel << 12 | task_class << 8 | length);
}

enum class NcPseudoIndex : uint16_t {
    Diagnostics = 0xE000,
    InterfaceCounter = 0xFFF1,  ///< Address of the byte that counts the initialised network interfaces.
    HardwareInfo = 0xFFF3,      ///< `NcHardwareInfoEntry`
    NetTraceInfo = 0xFFF4,      ///< `NcNetTraceInfoEntry`
    EnterError = 0xFFF5,        ///< `NcEnterErrorEntry`
    CncObjects = 0xFFF6,        ///< Address of a 32-bit count, followed by that many handles.
    NetTraceBlock = 0xFFF7,     ///< `NcNetTraceBlockEntry`
    MessageText = 0xFFF8,       ///< `NcMessageTextEntry`
    Identification = 0xFFFB,    ///< Address of the NC link header.
    ParStructAction = 0xFFFC,   ///< `NcParStructActionEntry`
    CncAction = 0xFFFD,         ///< `NcCncActionEntry`
    Configuration = 0xFFFE,     ///< Address of the manager's copy of its configuration.
    Manager = 0xFFFF,           ///< Address of the manager record.
};

/// Mode of `ncaccess_hw` that finds an object without allocating it. Any other mode allocates.
inline constexpr uint8_t kAccessLookUpOnly = 64;

enum class NcTextMode : uint16_t { AtOnce = 0, InIdleTask = 1 };

// The entries. They may be called from any task and never wait.

/// `ncalloc_hw`
using NcAllocEntry = NcIfResult (*)(uint16_t network, uint16_t node, uint16_t type, uint16_t index, uint32_t* out,
                                    nc_list* manager);
/// `ncaccess_hw`
using NcAccessEntry = NcIfResult (*)(uint8_t mode, const char* access_name, uint32_t* out, nc_list* manager);
/// `ncaction_hw`
using NcActionEntry = NcIfResult (*)(NcObj* object, NcSubject subject, NcAction action);
/// `MC_ncaction_hw`: traced with the number of the calling function block, and not at all for number 0.
using NcMcActionEntry = NcIfResult (*)(NcObj* object, NcSubject subject, NcAction action, uint16_t function_block);
/// `CNC_ncaction_hw`
using NcCncActionEntry = NcIfResult (*)(NcStructHeader* handle, NcSubject subject, NcAction action, uint16_t flags);
/// `McNcaction_pParStruct`: `argument` is the `err_rec` that tells why a hook could not be installed.
using NcParStructActionEntry = NcIfResult (*)(nc_list* manager, void* request, void* argument, NcSubject subject,
                                              NcAction action, uint16_t function_block);
/// `KorvexHwInfoVersionIndependent`: `out` is an `NcHardwareSummary`.
using NcHardwareInfoEntry = NcIfResult (*)(NcStructHeader* handle, void* out, uint32_t size, uint16_t sub_index);
/// `vgx_action_hw`
using NcSafetyActionEntry = NcIfResult (*)(NcStructHeader* handle, NcSafetyAction action, void* out, uint32_t size);
/// `EnterErrorRecord`
using NcEnterErrorEntry = NcIfResult (*)(nc_list* manager, NcStructHeader* handle, const err_rec* record);
/// `message_text_export`
using NcMessageTextEntry = void (*)(nc_list* manager, NcMsgBlock* request, NcTextMode mode);
/// `NetTraceInfo_pardat6B`: `data` points to six bytes.
using NcNetTraceInfoEntry = void (*)(NcStructHeader* handle, uint8_t selector, uint8_t extra, uint8_t channel,
                                     uint16_t code, const uint8_t* data);
/// `NetTraceInfo_MC_FB`
using NcNetTraceBlockEntry = void (*)(nc_list* manager, NcStructHeader* handle, uint8_t selector, uint16_t code,
                                      uint16_t a, uint16_t b, uint16_t c);

}  // namespace krx
