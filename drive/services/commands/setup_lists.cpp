// The set-up lists, row by row in the order in which the drive gets them.
#include "drive/services/commands/setup_lists.h"

#include <algorithm>
#include <array>

#include "drive/include/actions.h"
#include "drive/services/commands/list_engine.h"
#include "drive/services/commands/parameter_groups.h"

namespace krx {
namespace {

using enum DrvParId;

// Turns a set-up request into the rows the drive gets, and later into the rows that fetch what the
// run has found. append_setup_parameters picks the inputs by set-up code and closes the list with
// the start command; append_setup_results picks, by the same code, the fields that the answers go
// into. For a controller set-up the mode bits decide further which group of values is read back.
// Nothing here talks to the drive or keeps state: the functions only append to the caller's list,
// so the order of the calls is the order of the rows.
enum class Kind : uint8_t { Motor = 10, Controller = 30, Movement = 60 };
enum class MotorType : uint16_t { Asynchronous = 1, Synchronous = 2 };

/// Controller modes that only try the present parameters out.
constexpr std::array<uint16_t, 3> kModesWithoutResults{31, 16385, 16386};

// Common head of both motor set-ups. SetupMode goes out twice, first as 0 and then as the
// requested mode; swapping the two rows would leave the drive with mode 0.
void init_setup_motor_parameter(const uint32_t mode, const MotorType type, ParameterList& list) {
    append(list, {{SetupKind, Kind::Motor}, {SetupMode, uint32_t{0}}, {SetupMode, mode}, {SetupMotorType, type}});
}

// The head comes first, so that kind, mode and motor type precede the motor's data.
void init_setup_motor_asynchron_parameter(const NcSetupAsynchronousMotor& motor, ParameterList& list) {
    init_setup_motor_parameter(motor.mode, MotorType::Asynchronous, list);
    // These six rows are part of the list whatever their values, so a zero here reaches the drive
    // as a zero.
    append(list, {
                     {SetupMotor1, motor.par977},
                     {SetupMotor2, motor.par986},
                     {SetupMotor3, motor.par979},
                     {SetupMotor4, motor.par990},
                     {SetupMotor5, motor.par989},
                     {SetupMotor6, motor.par1283},
                 });
    // A zero in one of these fields means that no row is sent for it. The length of the list
    // therefore depends on the data, and a zero cannot be passed on this way.
    append_unless_zero(list, {
                                 {SetupMotor7, motor.par976},
                                 {SetupMotor9, motor.par978},
                                 {SetupMotor10, motor.par980},
                                 {SetupMotor11, motor.par981},
                                 {SetupMotor12, motor.par982},
                                 {SetupMotor13, motor.par983},
                                 {SetupMotor14, motor.par984},
                                 {SetupMotor15, motor.par985},
                                 {SetupMotor16, motor.par987},
                                 {SetupMotor17, motor.par988},
                                 {SetupMotor18, motor.par974},
                                 {SetupMotor8, motor.par991},
                                 {SetupMotor19, motor.par992},
                                 {SetupMotor20, motor.par993},
                             });
}

// Differs from the asynchronous list in which values are mandatory: SetupMotor7, 12, 13 and 16 go
// out here even when they are zero. SetupMotor4, 5 and 17 are not sent at all.
void init_setup_motor_synchron_parameter(const NcSetupSynchronousMotor& motor, ParameterList& list) {
    init_setup_motor_parameter(motor.mode, MotorType::Synchronous, list);
    append(list, {
                     {SetupMotor7, motor.par976},
                     {SetupMotor1, motor.par977},
                     {SetupMotor2, motor.par986},
                     {SetupMotor3, motor.par979},
                     {SetupMotor12, motor.par982},
                     {SetupMotor13, motor.par983},
                     {SetupMotor16, motor.par987},
                     {SetupMotor6, motor.par1283},
                 });
    // As in the asynchronous list, a zero leaves the row out.
    append_unless_zero(list, {
                                 {SetupMotor9, motor.par978},
                                 {SetupMotor10, motor.par980},
                                 {SetupMotor11, motor.par981},
                                 {SetupMotor14, motor.par984},
                                 {SetupMotor15, motor.par985},
                                 {SetupMotor18, motor.par974},
                                 {SetupMotor8, motor.par991},
                                 {SetupMotor19, motor.par992},
                                 {SetupMotor20, motor.par993},
                             });
}

// Runs under the motor kind, like the motor identification, but sends its mode once and no motor
// type. The braces widen the mode to 32 bits and would not compile for a field type that might not
// fit.
void init_setup_motor_phasing_parameters(const NcSetupMotorPhasing& phasing, ParameterList& list) {
    append(list, {
                     {SetupKind, Kind::Motor},
                     {SetupMode, uint32_t{phasing.mode}},
                     {SetupPhasing1, phasing.par275},
                     {SetupPhasing2, phasing.par874},
                 });
}

void init_setup_isq_ripple_parameter(const NcSetupCurrentRipple& ripple, ParameterList& list) {
    append(list, {
                     {SetupKind, Kind::Motor},
                     {SetupMode, uint32_t{ripple.mode}},
                     {SetupRipple3, ripple.par878},
                     {SetupRipple1, ripple.par1131},
                 });
    // Optional: with par1134 at zero the list ends after SetupRipple1, and only the start command
    // follows.
    append_unless_zero(list, {{SetupRipple2, ripple.par1134}});
}

void init_setup_bewegung_parameter(const NcSetupMovement& movement, ParameterList& list) {
    // An option byte counts as set for any value but 0, so 1 and 2 give the same bit. The bits are
    // then ORed into the mode: mode 0x10 with option bits 0x01 is sent as 0x11. An option can add
    // a bit to the mode but not clear one.
    const uint32_t options = bits_where(movement.options, [](uint8_t option) { return option != 0; });
    append(list,
           {{SetupKind, Kind::Movement}, {SetupMovement, movement.par1306}, {SetupMode, movement.mode | options}});
}

// Unlike the movement set-up, this one sends its option bits in a parameter of their own and
// leaves the mode as it is. par1103 is converted on the way, so the drive gets it rounded to what
// a float can hold.
void init_setup_regler_parameter(const NcSetupController& controller, ParameterList& list) {
    append(list, {
                     {SetupKind, Kind::Controller},
                     {SetupControllerOption, uint32_t{bits_of_flags(controller.options)}},
                     {SetupMode, uint32_t{controller.mode}},
                     {SetupController1, controller.par1101},
                     {SetupController2, controller.par1102},
                     {SetupController3, static_cast<float>(controller.par1103)},
                     {SetupController4, controller.par1104},
                     {SetupController5, controller.par1112},
                     {SetupController6, controller.par1110},
                     {SetupController7, controller.par1119},
                     {SetupController8, controller.par1120},
                     {SetupController9, controller.par1124},
                     {SetupController10, controller.par1121},
                     {SetupController11, controller.par1122},
                     {SetupController12, controller.par1123},
                 });
    // Both factors travel in one row. It is added before the caller appends the start command, so
    // the factors are at their defaults by the time the run begins.
    if (overrides_factors(controller)) {
        constexpr uint16_t kDefault = NcAxisBasisMove::kDefaultFactor;
        append(list, {{AxisWatchedValue, std::array{kDefault, kDefault}}});
    }
}

// In this and the other read lists each field is a destination, not a source: the structure must
// stay in place until the list has been transferred.
void init_read_controller_position(NcPositionController& position, ParameterList& list) {
    append(list, {
                     {PositionController6, position.par105},
                     {PositionController1, position.par100},
                     {PositionController5, position.par104},
                     {PositionController4, position.par103},
                     {PositionController3, position.par102},
                     {PositionController2, position.par101},
                 });
}

// Also fetches par102 and par103 of the position controller, so a feed-forward run changes fields
// outside the feed_forward structure.
void init_read_controller_ff(NcAxisController& controller, ParameterList& list) {
    append(list, {
                     {FeedForward5, controller.feed_forward.par301},
                     {FeedForward4, controller.feed_forward.par24},
                     {FeedForward1, controller.feed_forward.par746},
                     {FeedForward3, controller.feed_forward.par89},
                     {FeedForward2, controller.feed_forward.par87},
                     {FeedForward6, controller.feed_forward.par747},
                     {PositionController3, controller.position.par102},
                     {PositionController4, controller.position.par103},
                 });
}

void init_read_controller_speed(NcAxisStruct& axis, ParameterList& list) {
    NcAxisController& controller = axis.controller;
    append(list, {
                     {SpeedController1, controller.speed.par253},
                     {SpeedController3, controller.speed.par283},
                     {SpeedController2, controller.speed.par255},
                 });
    // For an axis where this holds, the read ends after the three values above, and par1628,
    // par1585 and speed_mode keep what they had.
    if (is_drive_in_controller(axis)) return;
    append(list, {
                     {SpeedController4, controller.par1628},
                     {SpeedController5, controller.par1585},
                     {SpeedControllerMode, controller.speed_mode},
                 });
}

void init_read_controller_model(NcControllerModel& model, ParameterList& list) {
    append(list, {
                     {Model1, model.par1600},
                     {Model2, model.par1626},
                     {Model3, model.par1601},
                     {Model4, model.par1627},
                     {Model5, model.par1602},
                     {Model6, model.par1603},
                 });
}

// Index counts from 0 and must lie within controller.filters. It selects both the parameter id,
// counted on from IsqFilter1Type, and the structure that is filled, so the two cannot drift apart.
void init_read_controller_isq_filter(NcAxisController& controller, uint16_t index, ParameterList& list) {
    append(list, {{IsqFilter1Type + index, controller.filters[index].type}});
    append_isq_filter_values(controller.filters[index], index, list);
}

// Chooses the groups by the mode that the run was started with. The tests form a ranking, so their
// order matters: feed forward comes before everything else, and the position and model groups are
// read alone.
void init_setup_regler_read_parameter(NcAxisStruct& axis, uint16_t mode, ParameterList& list) {
    using Setup = NcSetupController;
    // Compares the whole mode, not single bits, and has to come first: 31, for instance, is 0x1F,
    // and its five set bits could match the tests below. The list then stays empty.
    if (std::ranges::find(kModesWithoutResults, mode) != kModesWithoutResults.end()) return;

    NcAxisController& controller = axis.controller;
    // True if at least one of the given bits is set, not only if all are.
    const auto has = [mode](uint16_t bits) { return (mode & bits) != 0; };
    if (!has(Setup::kModelSet)) append(list, {{ControllerMode, controller.mode}});

    // Ends the choice even if other bits are set too: together with kSpeedSetAndFilters, still
    // only the feed-forward group is read after the controller mode.
    if (has(Setup::kFeedForwardSet)) return init_read_controller_ff(controller, list);
    // Outranks the position and model bits, which is why both tests below exclude it.
    const bool all_filters = has(Setup::kSpeedSetAndFilters);
    if (!all_filters && has(Setup::kPositionSet)) return init_read_controller_position(controller.position, list);
    if (!all_filters && has(Setup::kModelSet)) return init_read_controller_model(controller.model, list);

    // From here on groups add up instead of excluding each other. A mode with just kFilter1 and
    // kFilter2 reads the controller mode and those two filters, but neither the speed controller
    // nor filter 0.
    if (all_filters || has(Setup::kSpeedSetAndFilter0)) {
        init_read_controller_speed(axis, list);
        init_read_controller_isq_filter(controller, 0, list);
    }
    if (all_filters || has(Setup::kFilter1)) init_read_controller_isq_filter(controller, 1, list);
    if (all_filters || has(Setup::kFilter2)) init_read_controller_isq_filter(controller, 2, list);
}

void init_setup_motor_phasing_read_parameter(NcSetupMotorPhasing& phasing, ParameterList& list) {
    append(list, {{PhasingResult1, phasing.par63}, {PhasingResult2, phasing.par47}});
}

// The result belongs to the axis limits and not to the set-up structure, so a movement run
// overwrites par125 there.
void init_setup_bewegung_read_parameter(NcAxisLimits& limits, ParameterList& list) {
    append(list, {{Limit7, limits.par125}});
}

}  // namespace

void append_setup_parameters(const NcAxisSetup& setup, NcSetupCode code, ParameterList& list) {
    switch (code) {
        case NcSetupCode::AsynchronousMotor:
            init_setup_motor_asynchron_parameter(setup.asynchronous_motor, list);
            break;
        case NcSetupCode::SynchronousMotor: init_setup_motor_synchron_parameter(setup.synchronous_motor, list); break;
        case NcSetupCode::MotorPhasing: init_setup_motor_phasing_parameters(setup.motor_phasing, list); break;
        case NcSetupCode::CurrentRipple: init_setup_isq_ripple_parameter(setup.current_ripple, list); break;
        case NcSetupCode::Movement: init_setup_bewegung_parameter(setup.movement, list); break;
        case NcSetupCode::Controller: init_setup_regler_parameter(setup.controller, list); break;
        // A code without a case has no inputs, and its list consists of the start command alone.
        default: break;
    }
    // Must remain the last row: whatever came after it would reach the drive once the run had been
    // started.
    append(list, {{SetupCommand, NcAction::Start}});
}

// The motor identifications and the current ripple append nothing, so the caller has to expect an
// empty list. The mode matters to the controller set-up alone.
void append_setup_results(NcAxisStruct& results, NcSetupCode code, uint16_t mode, ParameterList& list) {
    switch (code) {
        case NcSetupCode::MotorPhasing:
            return init_setup_motor_phasing_read_parameter(results.setup.motor_phasing, list);
        case NcSetupCode::Movement: return init_setup_bewegung_read_parameter(results.limits, list);
        case NcSetupCode::Controller: return init_setup_regler_read_parameter(results, mode, list);
        default: return;
    }
}

// True in two cases: kFeedForwardSet is set while kAwaitsCommand is clear, or options[1] is
// exactly 1. With both mode bits set the masked value equals kBoth, the comparison fails, and only
// the option can still make it true.
bool overrides_factors(const NcSetupController& setup) {
    constexpr uint16_t kBoth = NcSetupController::kFeedForwardSet | NcSetupController::kAwaitsCommand;
    return (setup.mode & kBoth) == NcSetupController::kFeedForwardSet || setup.options[1] == 1;
}

}  // namespace krx
