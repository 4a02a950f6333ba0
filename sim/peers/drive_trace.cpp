// Trace settings, trigger evaluation, sampling and the channel block.
#include "sim/peers/drive_trace.h"

#include <bit>
#include <cmath>

namespace sim {
namespace {

using namespace wire;

constexpr uint8_t kNoEvent = 0;
constexpr uint8_t kInWindow = 20;
constexpr uint8_t kOutOfWindow = 30;
constexpr uint8_t kAboveWindow = 40;
constexpr uint8_t kBelowWindow = 50;
constexpr uint8_t kOnEntry = 4;  ///< Added to a level: it must have been seen false first.

constexpr uint16_t kMemoryCellId = 0xFFFF;

uint8_t level_of(uint8_t event) {
    return event % 10 == kOnEntry ? event - kOnEntry : event;
}

bool is_event(uint8_t event) {
    const uint8_t level = level_of(event);
    return event == kNoEvent || level == kInWindow || level == kOutOfWindow || level == kAboveWindow ||
           level == kBelowWindow;
}

double value_of(const TracePoint& point, const TraceSource& source) {
    const uint64_t raw = source.raw_value(point);
    switch (point.type) {
        case DataType::Int8: return static_cast<int8_t>(raw);
        case DataType::Int16: return static_cast<int16_t>(raw);
        case DataType::Int32: return static_cast<int32_t>(raw);
        case DataType::Bool:
        case DataType::Uint8: return static_cast<uint8_t>(raw);
        case DataType::Uint16: return static_cast<uint16_t>(raw);
        case DataType::Real: return std::bit_cast<float>(static_cast<uint32_t>(raw));
        case DataType::LongReal: return std::bit_cast<double>(raw);
        case DataType::Uint32: break;
    }
    return static_cast<uint32_t>(raw);
}

void append_value(Bytes& block, DataType type, double value) {
    switch (type) {
        case DataType::Real: append(block, static_cast<float>(value)); break;
        case DataType::LongReal: append(block, value); break;
        default: append(block, static_cast<uint32_t>(static_cast<int64_t>(value))); break;
    }
}

/// Times that no drive could work with count as none.
int32_t steps_in(float seconds, uint32_t step_us) {
    constexpr float kLongest = 100'000;
    return std::abs(seconds) <= kLongest ? static_cast<int32_t>(std::lround(seconds * 1e6 / step_us)) : 0;
}

}  // namespace

std::optional<Answer> DriveTrace::serve(const Request& request, BlockAccess& access, const TraceSource& source,
                                        uint32_t cycle_us) {
    switch (request.id) {
        case par::kTraceStatus: return read_only(request, status_);
        case par::kTraceCapacity: return read_only(request, kCapacity);
        case par::kTraceData:
            if (request.write) return refusal(error::kReadOnly);
            return active() ? refusal(error::kBusy) : access.open_read(request.id, block());
        case par::kTraceCommand:
            if (!request.write) return std::nullopt;
            if (request.value<uint16_t>() != command::kStop) return start(request.value<uint16_t>(), cycle_us);
            if (status_ == Status::AwaitingTrigger) first_row_ = -static_cast<int32_t>(samples_.size());
            status_ = samples_.empty() ? Status::Off : Status::Finished;
            event_seen_ = false;
            return done();
        default: return request.write ? configure(request, source) : std::nullopt;
    }
}

std::optional<Answer> DriveTrace::configure(const Request& request, const TraceSource& source) {
    Settings next = settings_;
    const auto word = request.value<uint16_t>();
    const auto parameter = [&] { return TracePoint{word, 0, source.type_of(word)}; };
    const TracePoint cell{0, request.value<uint32_t>(), next.cell_type};
    switch (request.id) {
        case par::kTraceIndex: next.index = word; break;
        case par::kTraceParameter: next.points[next.index] = parameter(); break;
        case par::kTraceAddress: next.points[next.index] = cell; break;
        case par::kTraceDataType: next.cell_type = request.value<DataType>(); break;
        case par::kTraceTriggerParameter: next.trigger = parameter(); break;
        case par::kTraceTriggerAddress: next.trigger = cell; break;
        case par::kTraceTriggerEvent: next.event = request.value<uint8_t>(); break;
        case par::kTraceTriggerThreshold: next.threshold = request.value<float>(); break;
        case par::kTraceTriggerWindow: next.window = request.value<float>(); break;
        case par::kTraceDuration: next.duration = request.value<float>(); break;
        case par::kTraceSampleTime: next.sample_time = request.value<float>(); break;
        case par::kTraceDelay: next.delay = request.value<float>(); break;
        default: return std::nullopt;
    }
    if (active()) return refusal(error::kBusy);
    if (next.index >= kMaxPoints || !is_event(next.event)) return refusal(error::kBadValue, word);
    settings_ = next;
    return done();
}

Answer DriveTrace::start(uint16_t command, uint32_t cycle_us) {
    if (command != command::kStart && command != command::kStartAsTrigger &&
        command != command::kStartOnNetworkTrigger) {
        return refusal(error::kBadValue, command);
    }
    if (active()) return refusal(error::kBusy);

    Plan plan;
    plan.command = command;
    for (const TracePoint& point : settings_.points) {
        if (!point.used()) break;
        plan.points.push_back(point);
        plan.row_size += point.type == DataType::LongReal ? sizeof(double) : sizeof(uint32_t);
    }
    plan.cycles_per_sample = static_cast<uint32_t>(std::max(1, steps_in(settings_.sample_time, cycle_us)));
    plan.sample_us = plan.cycles_per_sample * cycle_us;
    const auto most_rows = static_cast<int32_t>(kCapacity / std::max<uint32_t>(plan.row_size, 1));
    const int32_t rows = std::clamp(steps_in(settings_.duration, plan.sample_us), 1, most_rows);
    plan.rows = static_cast<uint32_t>(rows);
    plan.delay_rows = std::max(steps_in(settings_.delay, plan.sample_us), 1 - rows);

    plan_ = std::move(plan);
    samples_.clear();
    cycles_to_sample_ = 0;
    armed_ = event_seen_ = false;
    status_ = command == command::kStart ? Status::AwaitingTrigger : Status::AwaitingStart;
    return done();
}

void DriveTrace::advance(uint32_t now_us, NetworkBits bits, const TraceSource& source) {
    if (status_ == Status::AwaitingStart) {
        if (!bits.start) return;
        status_ = Status::AwaitingTrigger;
    }
    if (cycles_to_sample_-- != 0) return;
    cycles_to_sample_ = plan_.cycles_per_sample - 1;

    if (status_ == Status::AwaitingTrigger) {
        const bool follows_network = plan_.command == command::kStartOnNetworkTrigger;
        if (!event_seen_) event_seen_ = settings_.event == kNoEvent ? !follows_network : event_occurs(source);
        if (follows_network ? bits.trigger : event_seen_) {
            status_ = Status::Recording;
            rows_to_skip_ = static_cast<uint32_t>(std::max(plan_.delay_rows, 0));
            first_row_ = static_cast<int32_t>(rows_to_skip_ - samples_.size());
        }
    }

    if (status_ == Status::AwaitingTrigger) {
        take_sample(now_us, source);
        if (std::ssize(samples_) > std::max(-plan_.delay_rows, 0)) samples_.pop_front();
    } else if (rows_to_skip_ != 0) {
        --rows_to_skip_;
    } else {
        take_sample(now_us, source);
        if (samples_.size() >= plan_.rows) status_ = Status::Finished;
    }
}

bool DriveTrace::event_occurs(const TraceSource& source) {
    const double value = value_of(settings_.trigger, source);
    const bool above = value > settings_.threshold + settings_.window;
    const bool below = value < settings_.threshold - settings_.window;
    const uint8_t level = level_of(settings_.event);
    const bool holds = level == kAboveWindow   ? above
                       : level == kBelowWindow ? below
                                               : (above || below) == (level == kOutOfWindow);
    if (!holds) armed_ = true;
    return holds && (armed_ || level == settings_.event);
}

void DriveTrace::take_sample(uint32_t now_us, const TraceSource& source) {
    Sample& sample = samples_.emplace_back(Sample{now_us, {}});
    for (const TracePoint& point : plan_.points) sample.values.push_back(value_of(point, source));
}

Bytes DriveTrace::block() const {
    if (samples_.empty() || plan_.points.empty()) return {};
    const double sample_time = plan_.sample_us * 1e-6;
    const auto rows_before_trigger = static_cast<uint32_t>(std::max(-first_row_, 0));
    Bytes block = pack(static_cast<uint32_t>(samples_.size()), static_cast<float>(sample_time),
                       static_cast<float>(first_row_ * sample_time), samples_.front().time_us,
                       rows_before_trigger * plan_.row_size);
    for (const TracePoint& point : plan_.points) {
        append(block, point.id != 0 ? point.id : kMemoryCellId, point.type, uint8_t{0});
    }
    for (size_t i = plan_.points.size(); i < kMaxPoints; ++i) append(block, uint32_t{0});
    for (const Sample& sample : samples_) {
        for (size_t i = 0; i < sample.values.size(); ++i) append_value(block, plan_.points[i].type, sample.values[i]);
    }
    return block;
}

}  // namespace sim
