// The two roads on which parameters reach a drive: the acyclic channel, and the telegram in each cyclic frame.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "drive/core/support/busy_flag.h"
#include "drive/core/support/bytes.h"
#include "drive/include/error_numbers.h"
#include "drive/include/parameter_ids.h"
#include "platform/virtual_drives.h"

namespace krx {

inline constexpr uint8_t kChannelsPerDrive = 3;

/// The data bytes of an acyclic telegram, and so the size of a data-block segment.
inline constexpr size_t kSegmentSize = 252;

/// The low bit of a telegram's kind.
enum class Access : uint8_t { Read = 0, Write = 1 };

/// A failure that has one number for reads and another for writes.
struct AccessErrors {
    NcErrorNumber read;
    NcErrorNumber write;

    constexpr NcErrorNumber of(Access access) const { return access == Access::Read ? read : write; }
};

/// What the data of a drive's error answer say about the request for `par_id`.
[[nodiscard]] inline err_rec error_answer(DrvParId par_id, Bytes data) {
    ByteReader reader(data);
    return {par_id, reader.le<NcErrorNumber>(), reader.le<uint32_t>()};
}

/// The data bytes of a cyclic telegram; also all that the network trace keeps of an acyclic one.
using ParData = std::array<uint8_t, 6>;

/// What an error answer of a drive carries, and the manager's own errors in the same form.
struct [[gnu::packed]] ErrorData {
    NcErrorNumber number;
    uint32_t info;
};

struct AcycTelegram {
    static constexpr size_t kHeadSize = 4;

    uint8_t counter;  ///< An answer repeats the counter of its request.
    uint8_t kind;     ///< `Access` in the low nibble, the drive channel in the high one.
    DrvParId par_id;
    std::array<uint8_t, kSegmentSize> data;

    static uint8_t kind_of(Access access, uint8_t channel) { return static_cast<uint8_t>(access) | channel << 4; }
    Access access() const { return static_cast<Access>(kind & 1U); }
    uint8_t channel() const { return kind >> 4; }
};
static_assert(sizeof(AcycTelegram) == 256 && offsetof(AcycTelegram, data) == AcycTelegram::kHeadSize);

/// One acyclic request, from its sending to its end.
struct AcycTransfer {
    AcycTelegram request{};
    uint16_t length = 0;  ///< Of the telegram.
    uint8_t extra = 0;
    bool untraced = false;
    bool waiting = false;
    uint32_t start = 0;  ///< In the unit of the channel's time-out.
    err_rec result;
};

/// One per drive. Whoever holds `busy` owns all of it.
struct AcycChannel {
    BusyFlag busy{0};
    uint32_t own_handle = 0;
    uint32_t error_handle = 0;  ///< The interface's; 0 while that channel is not open.
    uint32_t timeout = 0;       ///< In ticks; for a virtual drive in cycles.

    std::array<vdrive::Mailbox*, kChannelsPerDrive> mailboxes{};  ///< A virtual drive has these in place of handles.

    std::atomic<uint8_t> counter{0};      ///< Of the last request. Error telegrams quote it from any task.
    std::atomic<bool> unattended{false};  ///< The sender of `single` has gone on with other work.
    AcycTransfer single;
    std::array<AcycTransfer, kChannelsPerDrive> multi;
    AcycTelegram response{};
    uint16_t response_size = 0;  ///< Data bytes.
    std::array<uint8_t, kChannelsPerDrive> traced_trace_status{};

    // For whoever looks into a troubled network with a debugger.
    uint16_t most_repetitions = 0;  ///< That one request needed.
    uint16_t total_repetitions = 0;
};

/// Travels in every cyclic frame, once per channel and direction.
struct CycTelegram {
    static constexpr uint8_t kTraceStart = 1U << 6;
    static constexpr uint8_t kTraceTrigger = 1U << 7;

    DrvParId par_id;
    ParData data;
    uint16_t reserved;
    uint8_t kind;     ///< `Access`, and the two trace bits.
    uint8_t counter;  ///< An answer repeats the counter of its request.

    Access access() const { return static_cast<Access>(kind & 1U); }
};
static_assert(sizeof(CycTelegram) == 12 && offsetof(CycTelegram, counter) == 11);

/// The word in which a drive channel reports its state each cycle.
struct DriveStatus {
    enum Bit : uint32_t {
        kDigitalInputs = 0x3FU,  ///< In the order of the axis structure's six input bytes.
        kTraceStarted = 1U << 6,
        kVirtualAxisSequenceEnd = 1U << 7,
        kControllerOn = 1U << 8,
        kHomed = 1U << 9,
        kInPosition = 1U << 10,
        kMoving = 1U << 11,
        kStopping = 1U << 12,
        kSequenceEnd = 1U << 13,
        kVirtualAxisError = 1U << 14,
        kVirtualAxisWarning = 1U << 15,
        kError = 1U << 16,
        kWarning = 1U << 17,
        kBit18 = 1U << 18,
        kBit19 = 1U << 19,
        kSynchronous = 1U << 20,
        kVirtualAxisInPosition = 1U << 22,
        kVirtualAxisMoving = 1U << 23,
        kVirtualAxisStopping = 1U << 24,
        kSimulationOn = 1U << 25,

        kAxisMessage = kError | kWarning,
        kVirtualAxisMessage = kVirtualAxisError | kVirtualAxisWarning,
    };

    uint32_t word;

    bool any(uint32_t bits) const { return (word & bits) != 0; }
};

struct CycMonitor {
    int32_t position;
    float speed;
};

inline constexpr size_t kCycUserDataSize = 20;

/// What a channel sends, in the basic mapping.
struct CycOutput {
    CycTelegram telegram;
    std::array<uint8_t, kCycUserDataSize> user_data;
};
static_assert(sizeof(CycOutput) == 32);

/// What a channel receives, in the basic mapping.
struct CycInput {
    CycTelegram telegram;
    DriveStatus status;
    CycMonitor axis;
    CycMonitor virtual_axis;
    std::array<uint8_t, kCycUserDataSize> user_data;
    std::array<std::array<uint8_t, 8>, 3> drive_to_drive;
};
static_assert(sizeof(CycInput) == 76 && offsetof(CycInput, user_data) == 32);

/// One per drive channel, used by one task at a time. The network driver exchanges `output` and `input` with the
/// frame at the boundaries of the task class.
struct CycParChannel {
    CycOutput output{};
    CycInput input{};

    DrvParId request_id{};  ///< The caller fills this and `request_data` before it starts a request.
    ParData request_data{};
    DrvParId response_id{};  ///< None after a time-out.
    uint8_t kind_base = 0;   ///< The trace bits that every request carries.
    uint8_t extra = 0;
    uint32_t start_cycle = 0;
    bool outstanding = false;
    bool untraced = false;

    /// Leaves a harmless read in the telegram in place of a request that has ended without an answer. Once frames
    /// reach the drive again it serves whatever the telegram holds, and the request's caller has been told that it
    /// failed.
    void withdraw_request() {
        CycTelegram& telegram = output.telegram;
        telegram.par_id = DrvParId::BootState;
        telegram.data = {};
        telegram.kind = static_cast<uint8_t>(Access::Read) | kind_base;
        // The drive goes by the counter, so that comes last.
        std::atomic_ref(telegram.counter).store(telegram.counter + 1, std::memory_order_release);
    }

    // The I/O-image task may put a request into the telegram at any moment, hence the atomic changes.

    void set_trace_bit(uint8_t bit) {
        kind_base |= bit;
        std::atomic_ref(output.telegram.kind) |= bit;
    }

    void clear_trace_bits() {
        constexpr auto kOthers = static_cast<uint8_t>(~(CycTelegram::kTraceStart | CycTelegram::kTraceTrigger));
        kind_base &= kOthers;
        std::atomic_ref(output.telegram.kind) &= kOthers;
    }
};

}  // namespace krx
