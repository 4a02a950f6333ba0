// The codes of the network trace's information records.
#pragma once

#include <cstdint>

#include "drive/include/parameter_ids.h"

namespace krx {

/// Stands where a telegram's record has its parameter ID; no drive parameter has one of these values.
enum class NetTraceCode : uint16_t {
    OrderText = 65406,
    ManagerStart = 65429,
    ConfigParTablesOff = 65434,
    DownloadBroadcast = 65444,
    OutputDisplacement = 65445,
    OutputSynchron = 65446,
    TimeStampSetting = 65447,
    KeepAlive = 65448,
    NetPhase = 65449,
    VdgActionDone = 65451,
    VdgActionFailed = 65453,
    VdgActionQueued = 65454,
    ActionFromDiagnostics = 65455,
    NodeStatus = 65456,
    RevisionText = 65457,
    ProductCodeText = 65458,
    CyclicDataTaskClass = 65459,
    SlotNumber = 65460,
    CommandWaiting = 65461,
    HighPriorityCommandWaiting = 65462,
    ReinitState = 65463,
    ProductType = 65464,
    NodeState = 65465,
    MultiplexedStation = 65466,
    MultiplexPrescale = 65467,
    ModuleHardwareRevision = 65472,
    ModuleHardwareType = 65473,
    DriveHardwareRevision = 65474,
    DriveHardwareType = 65475,
    ModuleKind = 65476,
    ManagerModuleHeader = 65477,
    InterfaceValue = 65478,
    ProtocolVersion = 65479,
    InterfaceCycleTime = 65480,
    SystemVersion = 65481,
    SystemTick = 65482,
    RestartIndex = 65483,
    TaskClassMaxCycleTime = 65484,
    TaskClassCycleTime = 65485,
    TaskClass = 65486,
    PlcOpenAxisState = 65487,
    ActionFromCnc = 65488,
    ActionFromManager = 65489,
    ActionFromNcLibrary = 65490,
    ActionFromPlcOpen = 65491,
    ActionRefused = 65492,
};

/// An information record may also carry a value of a drive parameter, under that parameter's ID.
constexpr NetTraceCode net_trace_code(DrvParId id) {
    return static_cast<NetTraceCode>(id);
}

}  // namespace krx
