// The area of each network in which the controller sends values to all drives, and the records that fill it.
// The idle task sets an area up during the first start-up; afterwards records are added under "Krx10NwcCritS".
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "drive/core/support/bytes.h"
#include "drive/include/error_numbers.h"
#include "platform/powerlink.h"

namespace krx {

using CoupledValue = std::array<uint8_t, 8>;

/// How a record lies in the frame: a value and, but for the first kind, a time stamp behind it.
enum class RecordCode : uint8_t {
    Plain = 64,
    CommonTime = 65,  ///< The time at which the task class's cycle began.
    SlotTime = 66,    ///< That time, moved on to when the outputs leave.
};

/// What records of one use look like in one slot, or why there can be none.
struct RecordFormat {
    RecordCode code = RecordCode::Plain;
    const uint32_t* time = nullptr;  ///< Null for plain records.
    err_rec error;
};

/// One of the task classes that may write into an area. Times are microseconds.
struct CouplingSlot {
    uint8_t task_class = 0;  ///< 0 for a slot that is not used.
    uint32_t cycle_time = 0;
    pl::TaskClassInfo timing{};
    err_rec error;
    RecordFormat broadcast;
    RecordFormat coupling;
    uint32_t time_stamp = 0;  ///< Written and read by the task class only.
};

/// The manager's task class, and the other one that drives in the controller may run in. The area of a virtual
/// interface has the first slot only, for the task class of its library.
enum SlotIndex : uint8_t { kManagerSlot = 0, kInControllerSlot = 1, kSlotCount = 2 };

/// Moves one value into the area in every cycle of its slot's task class.
struct CopyRecord {
    const CouplingSlot* slot = nullptr;
    const CoupledValue* source = nullptr;
    uint8_t* destination = nullptr;
    const uint32_t* change = nullptr;  ///< With one, the time stamp is renewed only when this word has changed.
    uint32_t last_change = 0;
};

struct BroadcastArea {
    uint8_t bus = 0;
    uint8_t node = 0;     ///< Under which the drives know the controller.
    uint32_t offset = 0;  ///< In the frame.
    MutableBytes buffer;
    uint32_t cycle_time = 0;
    bool time_stamps = false;
    err_rec error;
    std::array<CouplingSlot, kSlotCount> slots;

    /// One for each place. Coupled values take the places from the first on, data points from the last on.
    std::span<CopyRecord> records;
    size_t copy_count = 0;
    size_t data_point_count = 0;

    size_t record_size() const { return sizeof(CoupledValue) + (time_stamps ? sizeof(uint32_t) : 0); }
    bool full() const { return copy_count + data_point_count == records.size(); }
};

struct NetworkCoupling {
    static constexpr size_t kTransports = 3;

    /// By `Transport`, then by interface index. A simulated interface has the index of its POWERLINK interface.
    std::array<std::span<BroadcastArea>, kTransports> areas;

    /// For the manager's task class and for the other: a bit for each `Transport` that has records to copy. Commands
    /// set the bits, the task classes read them.
    std::array<std::atomic<uint8_t>, kSlotCount> selection{};
    /// Whether a slot of that index has a time stamp of its own. Set by the idle task.
    std::array<std::atomic<bool>, kSlotCount> stamped{};
};

}  // namespace krx
