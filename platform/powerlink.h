// The POWERLINK driver. It is a module of its own: its functions are found with SystemGotSearch, never linked.
//
// Names
//   interface            the device name of the project, for example "IF3"
//   station              interface + ".ST" + node, for example "IF3.ST12"
//   bus, node            "PL" + bus and "PL" + bus + "/" + node
//   acyclic channel      "PL" + bus + "/" + node + "/" + service
//   channel variable     see plCECreate
// Numbers in names are decimal, without leading zeros. The driver keeps no pointer to a name or to an action's record.
//
// No function waits, so all of them may be called from a cyclic context.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pl {

/// What every function except plState returns.
using Status = uint32_t;
inline constexpr Status kOk = 0;
inline constexpr Status kBadArgument = 20900;    ///< A null pointer, a wrong record size or a malformed name.
inline constexpr Status kUnknownDevice = 20901;  ///< No such interface, bus or station.
inline constexpr Status kBadHandle = 20902;      ///< Not an ident or handle of the kind that the call needs.
inline constexpr Status kNoResources = 20903;
inline constexpr Status kNotImplemented = 20906;  ///< This generation of the driver lacks the action or variable.
inline constexpr Status kOutsideImage = 20910;    ///< A channel variable passes the end of the node's frame.
inline constexpr Status kNothingReceived = 20917;
inline constexpr Status kChannelBusy = 20919;  ///< The channel cannot take another telegram yet.
inline constexpr Status kNotMapped = 20923;
inline constexpr Status kStationNotActive = 20925;
inline constexpr Status kNoPdoMapping = 20933;
inline constexpr Status kWrongAccess = 20953;

inline constexpr uint8_t kManagingNode = 254;  ///< The controller itself; stations have 1 to 253.
inline constexpr uint8_t kErrorSinkNode = 252;
inline constexpr uint8_t kBroadcastNode = 255;

// ---- States (plState) ----

inline constexpr uint32_t kWrongIdent = 65535;  ///< plState of anything that is no ident or handle.

enum class InterfaceState : uint32_t {
    Missing = 0,
    Starting = 2,  ///< May last for any time.
    Stopped = 3,
    Running = 5,
    Fatal = 15,
    WrongIdent = kWrongIdent,
};

/// Acyclic telegrams reach a node in the last four states, cyclic data only in Cyclic.
enum class NodeState : uint32_t {
    NotConfigured = 0,  ///< The project has no such station. Old drivers, without plGetNodeInfo, also say Silent so.
    Silent = 1,         ///< Configured, but switched off or unplugged.
    Identifying = 2,
    Configuring = 3,
    Acyclic = 4,
    Cyclic = 5,
    ReadyForCyclic = 7,
    CyclicStopped = 8,
    WrongIdent = kWrongIdent,
};

/// The state of an acyclic channel, masked with kSendStateMask, is kSendPending until its last telegram has left.
inline constexpr uint32_t kSendStateMask = 0xF00;
inline constexpr uint32_t kSendPending = 0x200;

// ---- Acyclic channels (plAcycOpen) ----

inline constexpr uint8_t kParameterService = 253;
inline constexpr uint8_t kErrorService = 252;

inline constexpr uint32_t kModeSend = 1;
inline constexpr uint32_t kModeSendReceive = 2;
inline constexpr uint32_t kModeSendPaced = 17;          ///< Sends at most one telegram a cycle.
inline constexpr uint32_t kModeSendReceiveInvite = 66;  ///< The driver asks the node for its answers by itself.

inline constexpr size_t kMaxTelegramSize = 256;

// ---- Actions (plAction) ----

/// Each line names the ident to pass and the record behind `data`; `size` must be that record's size.
enum class Action : uint32_t {
    GetIdent = 2,                ///< 0, NameQuery: a bus, node or station name gives its ident.
    GetFirmwareVersion = 6,      ///< Interface, uint32_t; 0 when the interface does not tell.
    DeviceToBusNumber = 7,       ///< 0, NameQuery: an interface name gives its bus number.
    GetInterfaceParameters = 9,  ///< Interface, InterfaceParameters.
    GetStationFlags = 12,        ///< Node, uint32_t. May be kNotImplemented.
    GetNodeStatus = 13,          ///< Node, uint32_t.
    GetMuxPrescale = 17,         ///< Interface, uint32_t: cycles per multiplexed cycle. May be kNotImplemented.
    GetProtocolVersion = 20,     ///< Interface, uint32_t. May be kNotImplemented.
    GetPdoInfoByName = 21,       ///< 0, PdoQuery with `entry`.
    GetPdoInfoByObject = 22,     ///< 0, PdoQuery with `index` and `sub_index`.
    PnpPlugged = 23,             ///< Node, hwtree::Component (platform/hardware_tree.h).
    PnpPrepare = 25,             ///< Node, no record: forgets the node's components. Comes before PnpPlugged.
    GetTaskClassInfo = 26,       ///< Interface, TaskClassInfo. Ident 0 only probes: kNotImplemented or another result.
};

/// A node ident is given for every node number of a known bus, also for one that the project lacks; a station name must
/// be configured.
struct NameQuery {
    const char* name;
    uint32_t result;
};
static_assert(sizeof(NameQuery) == 8);

struct InterfaceParameters {
    uint32_t node;
    uint32_t cycle_time_us;  ///< 0 from a badly configured interface.
    uint32_t async_mtu;      ///< The size of the largest acyclic frame.
    uint8_t reserved1[7];
    int8_t output_task_class;  ///< The task class that releases the outputs; 0 for none.
    uint8_t reserved2[4];
};
static_assert(sizeof(InterfaceParameters) == 24 && offsetof(InterfaceParameters, cycle_time_us) == 4 &&
              offsetof(InterfaceParameters, output_task_class) == 19);

inline constexpr uint32_t kStationMultiplexed = 0x20;  ///< Of GetStationFlags: served once per multiplexed cycle.

/// Of GetNodeStatus. With any other status the node's boot loader, too, exchanges cyclic data.
inline constexpr uint32_t kNodeStatusUnknown = 0;
inline constexpr uint32_t kNodeStatusAcyclicLoader = 4553;

enum class Access : uint32_t {
    Input = 1,
    Output = 2,
    OutputReadBack = 3,  ///< An output of another producer, which can be read as an input.
};

/// Asks where something lies in a frame. Works from the first init phase on, before the interface runs.
///
/// By object, `device` is a station. The results are kNotImplemented, kNoPdoMapping (the station uses the fixed
/// layout), kStationNotActive, kNotMapped (there is a mapping, without this object) and kOk. Index 0 asks only whether
/// there is a mapping.
///
/// By name, `device` is an interface (its broadcast area) or a station with the suffix of a safety module. An entry
/// that does not exist is kNotMapped.
struct PdoQuery {
    const char* device;
    const char* entry;
    uint16_t index;
    uint16_t sub_index;
    // The answer:
    uint32_t bit_offset;  ///< From the start of the frame that `node` sends or receives.
    uint32_t bit_length;
    Access access;
    uint8_t node;  ///< The node number to use in the name of a channel variable for this entry.
    uint8_t reserved[11];
};
static_assert(sizeof(PdoQuery) == 36);

/// How a task class runs against the interface's cycle. Times are microseconds.
struct TaskClassInfo {
    int8_t task_class;  ///< Set by the caller.
    uint8_t synchron;
    uint16_t out_trigger;
    uint32_t sys_cycle;
    uint32_t pl_cycle;
    uint32_t tc_cycle;
    uint32_t tc_outdelay;
    uint32_t tc_tolerance;
    int32_t min_skew;
    int32_t max_skew;
    uint32_t min_out_time;  ///< From the start of the task class's cycle until its outputs are on the wire.
    uint32_t max_out_time;
};
static_assert(sizeof(TaskClassInfo) == 40);

/// Where a node's frames lie in the process image, for callers that copy them without channel variables. Both places
/// stay valid for as long as the driver is loaded.
struct NodeInfo {
    uint8_t* output;  ///< Write it only under the I/O scheduler's data-type mutex.
    uint32_t output_size;
    uint32_t input_image;  ///< Index among the input images that an image consumer of the I/O scheduler sees.
    uint32_t input_offset;
    uint32_t input_size;
    uint32_t reserved[5];
};
static_assert(sizeof(NodeInfo) == 40);

}  // namespace pl

extern "C" {

pl::Status plConfig(const char* interface, const void* configuration, uint32_t size);

/// Creates a channel variable: memory that the driver exchanges with a frame in every cycle of `task_class` (1 to 8).
/// Inputs are copied in before the class's work, outputs are copied out after it. `memory` may be unaligned and must
/// stay valid until the variable is deleted. `handle` is never 0, and is left alone on a failure.
///
///   "%QBPL<bus>.<node>.<offset>:SINT[<length>]"  bytes of the frame to a node; node 254 is the broadcast frame
///   "%IBPL<bus>.<node>.<offset>:SINT[<length>]"  bytes of the frame from a node; they keep their value while it is
///   lost
///   "%RBPL<bus>.<node>.<offset>:SINT[<length>]"  reads back bytes of the frame to a node
///   "%IDPL<bus>.<node>.NETTIME"                  uint32_t, the network time in microseconds of the node's latest
///   frame.
///                                                It stands still while no frame arrives, which makes it a live sign.
///   "%ID.SYSTIME"                                uint32_t, the network time at the start of the task class's cycle.
///                                                kNotImplemented from a driver without network time.
pl::Status plCECreate(const char* name, void* memory, int8_t task_class, uint32_t* handle);
pl::Status plCEDelete(uint32_t handle);

/// The pl::InterfaceState of an interface, the pl::NodeState of a node or the send state of an acyclic channel.
uint32_t plState(uint32_t ident);

pl::Status plAction(uint32_t ident, pl::Action action, void* data, uint32_t size);

/// Opens a channel to one node, to all nodes (255) or to the error sink. Opening a name again gives the same handle,
/// which is never 0. The node need not be present or configured.
pl::Status plAcycOpen(const char* name, uint32_t mode, uint32_t* handle);
pl::Status plAcycClose(uint32_t handle);

/// Queues a copy of one telegram of at most pl::kMaxTelegramSize bytes. Success does not mean that it arrives: one for
/// an absent node is lost silently. kChannelBusy when the queue is full; it holds at least four.
pl::Status plAcycWrite(uint32_t handle, const void* telegram, uint32_t length, uint32_t* written);

/// Takes the oldest telegram received on the channel, or returns kNothingReceived. A longer one is cut to `length`;
/// `received` is the number of bytes stored.
pl::Status plAcycRead(uint32_t handle, void* buffer, uint32_t length, uint32_t* received);

/// Asks the node of a kModeSendReceive channel to send what it has.
pl::Status plAcycInvite(uint32_t handle);

/// Only newer drivers have this function.
pl::Status plGetNodeInfo(const char* station, pl::NodeInfo* info);

}  // extern "C"
