// Axis commands and a trapezoid speed profile.
#include "sim/peers/axis.h"

#include <cmath>

namespace sim {

using namespace wire;

// Answers the parameter requests that command a drive axis and computes its motion step by step. A
// request sets the motion state, the target and the ramp; later calls of advance() then carry
// speed and position along until stand_at() ends the motion. Both kinds of axis share this code:
// they differ in the parameter numbers and status bits of their tables and in a few checks of the
// kind.
struct Axis::Protocol {
    uint16_t homing, move_absolute, move_relative, move_positive, move_negative;
    uint16_t halt, halt_with_value, read_error, override_factor, position, speed;
    /// The first of six: the speed forwards and backwards (REAL), then each direction's acceleration and deceleration.
    uint16_t first_ramp;
    uint32_t in_position_bit, moving_bit, stopping_bit, error_bit, warning_bit;
};

namespace {

constexpr Axis::Protocol kRealAxis{
    .homing = 167,
    .move_absolute = 168,
    .move_relative = 115,
    .move_positive = 169,
    .move_negative = 170,
    .halt = 176,
    .halt_with_value = 1065,
    .read_error = 183,
    .override_factor = 116,
    .position = par::kPosition,
    .speed = par::kSpeed,
    .first_ramp = 161,
    .in_position_bit = 1U << 10,
    .moving_bit = 1U << 11,
    .stopping_bit = 1U << 12,
    .error_bit = 1U << 16,
    .warning_bit = 1U << 17,
};
constexpr Axis::Protocol kVirtualAxis{
    .homing = 577,
    .move_absolute = 401,
    .move_relative = 400,
    .move_positive = 402,
    .move_negative = 403,
    .halt = 576,
    .halt_with_value = 1066,
    .read_error = 632,
    .override_factor = 782,
    .position = par::kVirtualPosition,
    .speed = par::kVirtualSpeed,
    .first_ramp = 404,
    .in_position_bit = 1U << 22,
    .moving_bit = 1U << 23,
    .stopping_bit = 1U << 24,
    .error_bit = 1U << 14,
    .warning_bit = 1U << 15,
};

// Of the real axis only.
constexpr uint16_t kHaltBasisMove = 191;
constexpr uint16_t kEmergencyStop = 524;
constexpr uint32_t kControllerOnBit = 1U << 8;
constexpr uint32_t kHomedBit = 1U << 9;
constexpr uint32_t kControllerReadyBit = 1U << 19;

constexpr uint16_t kFirstWarning = 32768;
constexpr double kFullOverride = 10'000;
constexpr double kHighestSpeed = 1e10;

}  // namespace

// A virtual axis counts as switched on and homed from the start, so start_move() can check both
// flags for either kind.
Axis::Axis(Kind kind, const ParameterStore& parameters)
    : kind_(kind),
      protocol_(kind == Kind::Real ? &kRealAxis : &kVirtualAxis),
      parameters_(&parameters),
      controller_on_(kind == Kind::Virtual),
      homed_(kind == Kind::Virtual) {}

std::optional<Answer> Axis::serve(const Request& request) {
    const Protocol& ids = *protocol_;
    const uint16_t id = request.id;
    const bool real = kind_ == Kind::Real;
    if (id == ids.position) return read_only(request, position());
    if (id == ids.speed) return read_only(request, speed());
    if (id == ids.read_error) return request.write ? refusal(error::kReadOnly) : take_error();
    if (real && id == par::kHomingOffset) return read_only(request, homing_offset_);
    if (!request.write) return std::nullopt;

    if (id == ids.override_factor) {
        // In steps of 1/10000: 5000 halves the top speed. It acts on a running movement too, since
        // move() applies it at each step.
        speed_override_ = request.value<uint16_t>() / kFullOverride;
        return done();
    }
    if (id == ids.homing) return start_homing(request.value<int32_t>());
    if (id == ids.move_absolute || id == ids.move_relative) {
        // A relative target counts from the rounded position that a reader sees, not from the
        // target of a running movement: at 10.4, a distance of 5 leads to 15.
        const double target = request.value<int32_t>() + (id == ids.move_relative ? std::round(position_) : 0);
        return start_move(Motion::ToTarget, target, target - position_);
    }
    // The target holds only the sign here; move() multiplies it by the top speed. The speed comes
    // with the request instead of from the ramp parameters.
    if (id == ids.move_positive) return start_move(Motion::Endless, 1, 1, request.value<float>());
    if (id == ids.move_negative) return start_move(Motion::Endless, -1, -1, request.value<float>());
    if (id == ids.halt || id == ids.halt_with_value) return halt();
    if (real && (id == kHaltBasisMove || id == kEmergencyStop)) return halt();
    if (real && id == par::kController) return command_controller(request.value<uint16_t>());
    return std::nullopt;
}

Answer Axis::command_controller(uint16_t command) {
    if (command == command::kSwitchOn) controller_on_ = true;
    if (command == command::kSwitchOff) switch_off();
    return done();
}

Answer Axis::start_homing(int32_t home) {
    if (moving()) return refusal(error::kBusy);
    // The shift that makes the present position read as home: at 100 with home 0 it is -100. The
    // subtraction is done in 64 bits because it can exceed 32.
    homing_offset_ = static_cast<int32_t>(int64_t{home} - position());
    in_position_ = false;
    if (kind_ == Kind::Virtual) {
        stand_at(home);
        return done();
    }
    // Until the homing is complete, this also makes start_move() refuse, so no movement can
    // replace a homing.
    homed_ = false;
    target_ = home;
    homing_left_us_ = homing_us;
    motion_ = Motion::Homing;
    return done();
}

// A running movement may be replaced without a stop: the current speed is kept and led over to the
// new ramp. Only a halt in progress has to end first.
Answer Axis::start_move(Motion motion, double target, double direction, std::optional<float> speed) {
    if (!controller_on_) return refusal(error::kControllerOff);
    if (!homed_) return refusal(error::kNotHomed);
    if (motion_ == Motion::Stopping) return refusal(error::kBusy);

    const int back = direction < 0 ? 1 : 0;
    const auto id = [&](int index) { return static_cast<uint16_t>(protocol_->first_ramp + index); };
    const auto rate = [&](int index) -> double { return parameters_->get<int32_t>(id(index)); };
    // With first_ramp 161, forwards takes 161, 163 and 164, and backwards takes 162, 165 and 166.
    const Ramp ramp{speed.value_or(parameters_->get<float>(id(back))), rate(2 + 2 * back), rate(3 + 2 * back)};
    // Written so that a speed that is not a number fails as well. The check comes before any state
    // changes, so a refused command leaves a running movement as it was.
    const bool valid = ramp.speed > 0 && ramp.speed < kHighestSpeed && ramp.acceleration >= 0 && ramp.deceleration >= 0;
    if (!valid) return refusal(error::kBadValue);

    ramp_ = ramp;
    motion_ = motion;
    target_ = target;
    in_position_ = false;
    return done();
}

// A homing ends at once and leaves a real axis unhomed. Any other movement brakes with the
// deceleration it was started with, and an axis at rest stays as it is.
Answer Axis::halt() {
    if (motion_ == Motion::Homing) motion_ = Motion::None;
    if (moving()) motion_ = Motion::Stopping;
    return done();
}

void Axis::raise_error(uint16_t number, uint32_t info) {
    errors_.push_back({number, info});
    if (number < kFirstWarning) halt();
}

// Each read takes one error out, oldest first, and an empty queue answers with number and info 0.
// The error and warning bits of status() drop once no entry of their sort is left.
Answer Axis::take_error() {
    Error oldest{0, 0};
    if (!errors_.empty()) {
        oldest = errors_.front();
        errors_.pop_front();
    }
    return reply(oldest.number, oldest.info);
}

void Axis::switch_off() {
    // The controller of a virtual axis cannot be switched off; only its movement ends.
    controller_on_ = kind_ == Kind::Virtual;
    stand_at(position_);
}

void Axis::move(uint32_t elapsed_us) {
    const double seconds = elapsed_us * 1e-6;
    const double top_speed = ramp_.speed * speed_override_;
    switch (motion_) {
        case Motion::None: break;
        case Motion::Homing:
            // Limited to what is left, because the unsigned counter would wrap below zero. A
            // homing of 20000 us takes 50 steps of 400 us.
            homing_left_us_ -= std::min(homing_left_us_, elapsed_us);
            homed_ = homing_left_us_ == 0;
            if (homed_) stand_at(target_);
            break;
        case Motion::Endless: approach(target_ * top_speed, seconds); break;
        case Motion::Stopping:
            approach(0, seconds);
            // The position where the speed reaches zero is kept, fraction included.
            if (speed_ == 0) stand_at(position_);
            break;
        case Motion::ToTarget: {
            const double distance = target_ - position_;
            // The highest speed from which the axis can still brake within the distance, v =
            // sqrt(2ad): a deceleration of 50 and a distance of 100 allow 100. With unlimited
            // deceleration only the top speed counts.
            const double can_stop_from =
                ramp_.deceleration > 0 ? std::sqrt(2 * ramp_.deceleration * std::abs(distance)) : top_speed;
            approach(std::copysign(std::min(top_speed, can_stop_from), distance), seconds);
            // The product is zero or negative once the target is reached or passed: 5 before the
            // step and -2 after it give -10. The axis is then put exactly on the target, which
            // removes the overshoot.
            in_position_ = distance * (target_ - position_) <= 0;
            if (in_position_) stand_at(target_);
            break;
        }
    }
    rounded_position_ = static_cast<int32_t>(std::llround(position_));
}

void Axis::approach(double wanted_speed, double seconds) {
    const double change = wanted_speed - speed_;
    // Speeding up and starting from rest use the acceleration. Slowing down uses the deceleration,
    // also in a reversal until the speed has changed its sign.
    const double rate = change * speed_ >= 0 ? ramp_.acceleration : ramp_.deceleration;
    const double step = rate * seconds;
    // At speed 100 with 200 wanted, a rate of 1000 over 0.01 s gives 110. A smaller remaining
    // change, or a rate of 0, goes straight to the wanted speed.
    speed_ = rate > 0 && std::abs(change) > step ? speed_ + std::copysign(step, change) : wanted_speed;
    position_ += speed_ * seconds;
}

// Leaves in_position_ alone, so the caller decides whether this stop counts as an arrival.
void Axis::stand_at(double position) {
    motion_ = Motion::None;
    speed_ = 0;
    position_ = position;
    rounded_position_ = static_cast<int32_t>(std::llround(position));
}

uint32_t Axis::status() const {
    uint32_t bits = 0;
    if (kind_ == Kind::Real) {
        bits = kControllerReadyBit | (controller_on_ ? kControllerOnBit : 0) | (homed_ ? kHomedBit : 0);
    }
    if (in_position_) bits |= protocol_->in_position_bit;
    // Homing and stopping count as moving too.
    if (moving()) bits |= protocol_->moving_bit;
    if (motion_ == Motion::Stopping) bits |= protocol_->stopping_bit;
    for (const Error& pending : errors_) {
        bits |= pending.number < kFirstWarning ? protocol_->error_bit : protocol_->warning_bit;
    }
    return bits;
}

}  // namespace sim
