// How both kinds of parameter trace talk to a drive channel. For the idle task: every call blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "drive/core/network/block_transfer.h"

namespace krx {

/// The values of `DrvParId::TraceCommand`.
enum class TraceCommand : uint16_t {
    Start = 260,
    Stop = 261,
    StartAsTrigger = 280,         ///< On the network's start bit; triggers by itself.
    StartOnNetworkTrigger = 289,  ///< On the network's start bit; triggers on its trigger bit.
};

/// The writes that set up one drive channel's trace.
class TraceList {
public:
    struct Entry {
        DrvParId par_id;
        uint8_t length;
        std::array<uint8_t, 4> value;
    };

    void add(DrvParId par_id) { entries_[count_++] = {par_id}; }

    template <Scalar T>
    void add(DrvParId par_id, T value) {
        static_assert(sizeof(T) <= sizeof(Entry::value));
        Entry& entry = entries_[count_++] = {par_id, sizeof(T)};
        store_le(entry.value.data(), value);
    }

    // What to record, in the order of the calls. Whatever a drive has no room for is left out.
    void add_point(DrvParId par_id);
    void add_point(const NcDriveAddress& cell);
    void end_points() { add_point(DrvParId::None); }

    void add_trigger_event(NcTriggerCondition condition, float threshold, float window);

    std::span<const Entry> entries() const { return std::span(entries_).first(count_); }

private:
    static constexpr size_t kMostEntriesPerPoint = 3;
    static constexpr size_t kMostOtherEntries = 10;

    bool open_point();

    std::array<Entry, kMostEntriesPerPoint * NcDriveTrace::kChannels + kMostOtherEntries> entries_{};
    size_t count_ = 0;
    uint16_t points_ = 0;
};

/// A trace can keep the idle task busy for long, so the queued transfers get their turn before each request.
class TraceAccess {
public:
    TraceAccess(const NcObj& module, err_rec& status) : access_(module, status), channel_(module.channel) {}

    /// A warning stays in the status, and the list goes on.
    [[nodiscard]] bool rzt_init_execute(const TraceList& list) const;

    [[nodiscard]] bool command(TraceCommand command) const;
    [[nodiscard]] std::optional<NcTraceStatus> read_status() const;

    /// The network trace shows the next status that differs from this one.
    void note_started() const;

    /// Gives the length of the recording, whose segments may then be read.
    [[nodiscard]] std::optional<uint32_t> open_data() const;
    [[nodiscard]] BlockReader reader(uint32_t remaining) const;
    [[nodiscard]] std::optional<Bytes> next_segment(BlockReader& reader) const;

private:
    const AcycAccess& after_transfers() const;

    AcycAccess access_;
    uint8_t channel_;
};

}  // namespace krx
