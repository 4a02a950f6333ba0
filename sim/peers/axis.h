// A drive channel's axis or virtual axis: controller, homing, movements, halts and pending errors.
// The motor follows its set value exactly, so there is one position.
#pragma once

#include <deque>
#include <optional>

#include "sim/peers/parameter_store.h"

namespace sim {

class Axis {
public:
    enum class Kind : uint8_t { Real, Virtual };

    /// Speeds and accelerations come from `parameters` when a movement starts. An acceleration of 0 is unlimited.
    Axis(Kind kind, const ParameterStore& parameters);

    int32_t position() const { return rounded_position_; }
    float speed() const { return static_cast<float>(speed_); }
    bool controller_on() const { return controller_on_; }
    bool homed() const { return homed_; }
    bool moving() const { return motion_ != Motion::None; }

    /// How long a homing takes, from its start to the homed bit.
    uint32_t homing_us = 20'000;

    /// Queues an error for the controller to read out. Numbers from 32768 are warnings; all others stop the axis.
    void raise_error(uint16_t number, uint32_t info = 0);

    std::optional<wire::Answer> serve(const wire::Request& request);
    /// Cyclic.
    void advance(uint32_t elapsed_us) {
        if (moving()) move(elapsed_us);
    }
    /// This axis's bits of the channel's status word.
    uint32_t status() const;
    /// Takes the torque away: the axis stands at once.
    void switch_off();
    void restart() { *this = Axis(kind_, *parameters_); }

    /// What differs between the two kinds of axis.
    struct Protocol;

private:
    enum class Motion : uint8_t { None, Homing, ToTarget, Endless, Stopping };
    struct Ramp {
        double speed = 0;
        double acceleration = 0;
        double deceleration = 0;
    };
    struct Error {
        uint16_t number;
        uint32_t info;
    };

    wire::Answer command_controller(uint16_t command);
    wire::Answer start_homing(int32_t home);
    wire::Answer start_move(Motion motion, double target, double direction, std::optional<float> speed = {});
    wire::Answer halt();
    wire::Answer take_error();
    void move(uint32_t elapsed_us);
    void approach(double wanted_speed, double seconds);
    void stand_at(double position);

    Kind kind_;
    const Protocol* protocol_;
    const ParameterStore* parameters_;
    Motion motion_ = Motion::None;
    Ramp ramp_;
    double position_ = 0;
    double speed_ = 0;
    double target_ = 0;  ///< For an endless movement, its direction.
    double speed_override_ = 1;
    int32_t rounded_position_ = 0;
    int32_t homing_offset_ = 0;
    uint32_t homing_left_us_ = 0;
    bool controller_on_;
    bool homed_;
    bool in_position_ = false;
    std::deque<Error> errors_;
};

}  // namespace sim
