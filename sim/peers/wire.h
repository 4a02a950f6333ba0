// The drives' side of the parameter protocol: byte order, parameter IDs, error numbers, requests and answers.
// Written apart from the manager's declarations on purpose, so that a mistake there is not repeated here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace sim::wire {

using Bytes = std::vector<uint8_t>;
using View = std::span<const uint8_t>;

/// A little-endian value; bytes that `from` lacks count as zero.
template <typename T>
T get(View from, size_t offset = 0) {
    // Starts at zero, which is what makes missing bytes count as zero. An `offset` at or behind
    // the end passes both branches and returns this value.
    T value{};
    if (offset + sizeof value <= from.size()) {
        // Copied instead of cast, so `from` needs no alignment. The bytes keep their order, which
        // makes the value little-endian on a little-endian host.
        std::memcpy(&value, from.data() + offset, sizeof value);
    } else if (offset < from.size()) {
        // Fills the low bytes only: the two bytes 34 12 read as a `uint32_t` give 0x1234.
        std::copy(from.begin() + static_cast<ptrdiff_t>(offset), from.end(), reinterpret_cast<uint8_t*>(&value));
    }
    return value;
}

// The caller provides `sizeof value` bytes at `to`, which needs no alignment.
template <typename T>
void put(uint8_t* to, T value) {
    std::memcpy(to, &value, sizeof value);
}

// Appends the values from left to right, each with the width of its own type. A `uint16_t` of 1
// adds 01 00, whereas a plain literal 1 is an `int` and adds four bytes, so callers must choose
// the types with care.
template <typename... T>
void append(Bytes& to, T... values) {
    ((to.resize(to.size() + sizeof values), put(to.data() + to.size() - sizeof values, values)), ...);
}

// A structure goes in as it lies in memory, including any padding. Without arguments the result is
// empty.
template <typename... T>
Bytes pack(T... values) {
    Bytes bytes;
    append(bytes, values...);
    return bytes;
}

// Channels count from 0 here, so 0 to 2 are valid.
inline constexpr size_t kChannels = 3;
// The most that one segment carries on each road except the cyclic one; see
// `Request::segment_size`.
inline constexpr size_t kAcyclicDataSize = 252;
inline constexpr size_t kCyclicDataSize = 6;

/// A channel's share of the cyclic frames, in the fixed layout.
namespace frame {
// Commands and reports both begin with a telegram of this size.
inline constexpr size_t kTelegramSize = 12;
inline constexpr size_t kUserDataSize = 20;
inline constexpr size_t kSendSlotSize = 8;
inline constexpr size_t kSendSlots = 3;

// Directly behind the telegram; the 20 bytes of user data then end at `kCommandSize`.
inline constexpr size_t kCommandUserData = 12;
inline constexpr size_t kCommandSize = 32;

// Begins where the report's telegram ends.
inline constexpr size_t kStatus = 12;
inline constexpr size_t kAxisMonitor = 16;
inline constexpr size_t kVirtualMonitor = 24;
// Ends at byte 51, so the send slots follow without a gap.
inline constexpr size_t kReportUserData = 32;
inline constexpr size_t kFirstSendSlot = 52;
// 52 + 3 * 8, the end of the last send slot. A change to a slot's size or number has to be carried
// through to here by hand.
inline constexpr size_t kReportSize = 76;
}  // namespace frame

namespace par {
// The IDs stand in ascending order, which makes a number used twice easy to spot.
inline constexpr uint16_t kController = 93;
inline constexpr uint16_t kSimulation = 110;
inline constexpr uint16_t kTraceStatus = 129;
inline constexpr uint16_t kTraceTriggerParameter = 131;
inline constexpr uint16_t kTraceTriggerEvent = 132;
inline constexpr uint16_t kTraceTriggerThreshold = 133;
inline constexpr uint16_t kTraceTriggerWindow = 134;
inline constexpr uint16_t kTraceParameter = 135;
inline constexpr uint16_t kTraceDataType = 136;
inline constexpr uint16_t kTraceCommand = 137;
inline constexpr uint16_t kTraceIndex = 140;
inline constexpr uint16_t kTraceDuration = 141;
inline constexpr uint16_t kTraceSampleTime = 142;
inline constexpr uint16_t kTraceDelay = 143;
inline constexpr uint16_t kTraceCapacity = 144;
inline constexpr uint16_t kHomingOffset = 151;
inline constexpr uint16_t kHomingDistance = 172;
inline constexpr uint16_t kStopIndex = 173;
inline constexpr uint16_t kStopRamp = 174;
inline constexpr uint16_t kStopControllerState = 175;
inline constexpr uint16_t kGeneralStatus = 178;
inline constexpr uint16_t kForceInputs = 185;
inline constexpr uint16_t kLiveSignTime = 189;
inline constexpr uint16_t kCamWithIndex = 432;
inline constexpr uint16_t kTraceAddress = 451;
inline constexpr uint16_t kTraceTriggerAddress = 458;
inline constexpr uint16_t kCam = 500;
inline constexpr uint16_t kCamIndex = 501;
inline constexpr uint16_t kSequenceWithIndex = 544;
inline constexpr uint16_t kVirtualStopIndex = 624;
inline constexpr uint16_t kVirtualStopRamp = 625;
inline constexpr uint16_t kSequence = 750;
inline constexpr uint16_t kRippleIndex = 882;
inline constexpr uint16_t kCouplingBitOffset = 922;
inline constexpr uint16_t kCouplingRecordCode = 923;
inline constexpr uint16_t kSetupCommand = 997;
inline constexpr uint16_t kSetupQuality = 998;
inline constexpr uint16_t kBootLoader = 1001;
inline constexpr uint16_t kSystem = 1002;
inline constexpr uint16_t kModuleVersion = 1010;
inline constexpr uint16_t kModuleDate = 1011;
inline constexpr uint16_t kModuleSection = 1013;
inline constexpr uint16_t kReset = 1050;
inline constexpr uint16_t kStartSystem = 1051;
inline constexpr uint16_t kBootState = 1052;
inline constexpr uint16_t kBurn = 1053;
inline constexpr uint16_t kBurnStatus = 1054;
inline constexpr uint16_t kReadSegment = 1060;
inline constexpr uint16_t kReadLastSegment = 1061;
inline constexpr uint16_t kAbortRead = 1062;
inline constexpr uint16_t kReadOffset = 1063;
inline constexpr uint16_t kReadRemaining = 1064;
inline constexpr uint16_t kWriteSegment = 1070;
inline constexpr uint16_t kWriteLastSegment = 1071;
inline constexpr uint16_t kAbortWrite = 1072;
inline constexpr uint16_t kTraceData = 1100;
inline constexpr uint16_t kSetupState = 1126;
inline constexpr uint16_t kPowerStages = 1162;
inline constexpr uint16_t kSlots = 1170;
inline constexpr uint16_t kOrderText = 1171;
inline constexpr uint16_t kIdentification = 1438;
inline constexpr uint16_t kMotorData = 1547;
inline constexpr uint16_t kCycleTimeMode = 1583;
inline constexpr uint16_t kEpromSelect = 10240;
inline constexpr uint16_t kProductCode = 10264;
inline constexpr uint16_t kSerialNumber = 10272;
inline constexpr uint16_t kProductType = 10280;
inline constexpr uint16_t kHardwareRevision = 10288;
inline constexpr uint16_t kEpromStatus = 10304;
// The largest number that an ID's 16 bits can hold.
inline constexpr uint16_t kErrorAnswer = 65535;

// The simulated drive's own; the manager knows them from its descriptor table only.
inline constexpr uint16_t kPosition = 1700;
inline constexpr uint16_t kSpeed = 1701;
inline constexpr uint16_t kVirtualPosition = 1702;
inline constexpr uint16_t kVirtualSpeed = 1703;
inline constexpr uint16_t kCycleCount = 1704;
inline constexpr uint16_t kLabel = 1710;  ///< A text of 14 bytes.
inline constexpr uint16_t kUserBlock = 1711;
inline constexpr uint16_t kUserBlockIndex1 = 1712;
inline constexpr uint16_t kUserBlockIndex2 = 1713;
inline constexpr uint16_t kSequenceIndex = 1714;
inline constexpr uint16_t kRippleValue = 1715;
}  // namespace par

/// Values of the command parameters.
namespace command {
inline constexpr uint16_t kSwitchOn = 258;
inline constexpr uint16_t kSwitchOff = 259;
inline constexpr uint16_t kStart = 260;
inline constexpr uint16_t kStop = 261;
inline constexpr uint16_t kStartAsTrigger = 280;
inline constexpr uint16_t kStartOnNetworkTrigger = 289;
}  // namespace command

namespace error {
// Zero is not in this list, because an `Answer` with error 0 is a success.
inline constexpr uint16_t kInvalidParameter = 1;
inline constexpr uint16_t kNoSuchBlock = 2;
inline constexpr uint16_t kReadAlreadyOpen = 8;
inline constexpr uint16_t kWriteAlreadyOpen = 9;
inline constexpr uint16_t kSequenceWriteFailed = 7402;

// The simulated drive's own.
inline constexpr uint16_t kWrongBootState = 101;
inline constexpr uint16_t kNoSuchChannel = 102;
inline constexpr uint16_t kBadValue = 103;
inline constexpr uint16_t kReadOnly = 104;
inline constexpr uint16_t kNoOpenAccess = 105;
inline constexpr uint16_t kWrongSegment = 106;  ///< A last segment too early, or another in its place.
inline constexpr uint16_t kControllerOff = 107;
inline constexpr uint16_t kNotHomed = 108;
inline constexpr uint16_t kBusy = 109;
}  // namespace error

/// The data types of parameters, as a trace reports them.
enum class DataType : uint8_t {
    Bool = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Uint8 = 5,
    Uint16 = 6,
    Uint32 = 7,
    Real = 8,
    // The numbering jumps from 8 to 17, so a value cannot be found by counting on from `Real`.
    LongReal = 17,
};

// How a request reached the drive. It decides how large a segment is.
enum class Road : uint8_t { Acyclic, Broadcast, Cyclic, Sequence };

// A request with its transport removed, so that one handler can serve every road. `data` has a
// meaning only when `write` is set.
struct Request {
    uint16_t id = 0;
    bool write = false;
    uint8_t channel = 0;
    Road road = Road::Acyclic;
    Bytes data{};  ///< Of a write. The cyclic telegram always carries six bytes.
    uint8_t counter = 0;

    // Reads a value from the written data. Missing bytes count as zero: a write of the single byte
    // 05 gives 5 as a `uint16_t`. A handler that insists on a length must compare `data.size()`
    // itself.
    template <typename T>
    T value(size_t offset = 0) const {
        return get<T>(data, offset);
    }
    // Six bytes for `Cyclic`, and 252 for `Acyclic`, `Broadcast` and `Sequence` alike.
    size_t segment_size() const { return road == Road::Cyclic ? kCyclicDataSize : kAcyclicDataSize; }
};

// An `error` of 0 means success, and `data` is then what was read, or empty. With any other
// `error`, `refusal` leaves `data` empty and gives details in `info`.
struct Answer {
    uint16_t error = 0;
    uint32_t info = 0;
    Bytes data{};
};

// Success without data, as after a write.
inline Answer done() {
    return {};
}

// Pass a number from `error`, since 0 would read as success.
inline Answer refusal(uint16_t error, uint32_t info = 0) {
    return {error, info, {}};
}

// The argument types set the answer's length: `reply(uint16_t{5})` carries two bytes.
template <typename... T>
Answer reply(T... values) {
    return {0, 0, pack(values...)};
}

/// The answer for a parameter that can only be read.
template <typename... T>
Answer read_only(const Request& request, T... values) {
    // The values are computed before the call, even for a write that is then refused, so they
    // should have no side effects.
    return request.write ? refusal(error::kReadOnly) : reply(values...);
}

}  // namespace sim::wire
