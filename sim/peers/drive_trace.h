// A drive channel's trace: samples up to ten of its parameters or memory cells around a trigger.
#pragma once

#include <array>
#include <deque>
#include <optional>

#include "sim/peers/block_access.h"

namespace sim {

/// A parameter, or with an address a memory cell.
struct TracePoint {
    uint16_t id = 0;
    uint32_t address = 0;
    wire::DataType type = wire::DataType::Int32;

    bool used() const { return id != 0 || address != 0; }
};

class TraceSource {
public:
    virtual wire::DataType type_of(uint16_t id) const = 0;
    /// The value's bytes, zero-extended.
    virtual uint64_t raw_value(const TracePoint& point) const = 0;

protected:
    ~TraceSource() = default;
};

class DriveTrace {
public:
    static constexpr uint32_t kCapacity = 65536;  ///< Bytes of samples.
    static constexpr size_t kMaxPoints = 10;

    enum class Status : uint8_t { Off = 0, Finished = 1, AwaitingTrigger = 2, Recording = 3, AwaitingStart = 20 };

    struct Sample {
        uint32_t time_us;
        std::vector<double> values;
    };

    /// The start and trigger bits of the cyclic telegram.
    struct NetworkBits {
        bool start;
        bool trigger;
    };

    Status status() const { return status_; }
    const std::deque<Sample>& samples() const { return samples_; }
    /// The channel block that the drive hands out; empty without samples.
    wire::Bytes block() const;

    /// The channel's own trigger event has occurred; the controller passes that on to the other drives.
    bool event_seen() const { return event_seen_; }
    bool active() const { return status_ != Status::Off && status_ != Status::Finished; }

    std::optional<wire::Answer> serve(const wire::Request& request, BlockAccess& access, const TraceSource& source,
                                      uint32_t cycle_us);
    /// Cyclic, while active.
    void advance(uint32_t now_us, NetworkBits bits, const TraceSource& source);

private:
    struct Settings {
        std::array<TracePoint, kMaxPoints> points{};
        uint16_t index = 0;
        wire::DataType cell_type = wire::DataType::Int32;
        TracePoint trigger;
        uint8_t event = 0;
        float threshold = 0;
        float window = 0;
        float duration = 0;
        float sample_time = 0;
        float delay = 0;
    };

    /// What a start works out from the settings.
    struct Plan {
        std::vector<TracePoint> points;
        uint16_t command = 0;
        uint32_t cycles_per_sample = 1;
        uint32_t sample_us = 0;
        uint32_t row_size = 0;
        uint32_t rows = 0;
        int32_t delay_rows = 0;
    };

    std::optional<wire::Answer> configure(const wire::Request& request, const TraceSource& source);
    wire::Answer start(uint16_t command, uint32_t cycle_us);
    bool event_occurs(const TraceSource& source);
    void take_sample(uint32_t now_us, const TraceSource& source);

    Settings settings_;
    Plan plan_;
    Status status_ = Status::Off;
    std::deque<Sample> samples_;
    uint32_t cycles_to_sample_ = 0;
    uint32_t rows_to_skip_ = 0;
    int32_t first_row_ = 0;  ///< Counted from the trigger.
    bool armed_ = false;
    bool event_seen_ = false;
};

}  // namespace sim
