// The lists of the seven parameter groups, row by row in the order in which the drive gets them.
#include "drive/services/commands/parameter_groups.h"

#include <algorithm>

#include "drive/services/commands/list_engine.h"

namespace krx {
namespace {

using enum DrvParId;

// The modes of the position and the speed controller that need parameters of their own.
constexpr uint16_t kFullModelMode = 3;
// Needs just the first two model parameters, and only as a mode of the speed controller; as a
// position mode, 4 adds nothing.
constexpr uint16_t kSpeedPartModelMode = 4;
// Takes no model parameters, but still the two further speed controller values that modes 3 and 4
// take as well.
constexpr uint16_t kSpeedNoModelMode = 5;

// A virtual axis gets a single limit, from the same field that a real axis sends as its seventh.
void axlim_par_init(NcObj& object, ParameterList& list) {
    const NcAxisLimits& limits = object.axis().limits;
    if (object.is_virtual_axis()) return append(list, {{VirtualLimit, limits.par125}});
    append(list, {
                     {Limit1, limits.par119},
                     {Limit2, limits.par120},
                     {Limit3, limits.par121},
                     {Limit4, limits.par122},
                     {Limit5, limits.par123},
                     {Limit6, limits.par124},
                     {Limit7, limits.par125},
                     {Limit8, limits.par150},
                     {Limit9, limits.par126},
                     {Limit10, limits.par127},
                     {Limit11, limits.par99},
                     {Limit12, limits.par98},
                     {Limit13, limits.par635},
                     {Limit14, limits.par1150},
                     {Limit15, limits.par1163},
                 });
}

// Appended in pieces because the rows in the middle depend on `par654`. With 0 the list gets
// values 1 to 6; with anything else it gets 1, 2 and 6.
void controller_mode_par_init(const NcControllerModeParameters& mode, ParameterList& list) {
    append(list, {{ControllerModeValue1, mode.par653}, {ControllerModeValue2, mode.par654}});
    if (mode.par654 == 0) {
        append(list, {
                         {ControllerModeValue3, mode.par655},
                         {ControllerModeValue4, mode.par656},
                         {ControllerModeValue5, mode.par657},
                     });
    }
    append(list, {{ControllerModeValue6, mode.par957}});
}

/// A mode that is switched off goes first and one that is switched on last, after the parameters that it needs.
void controller_par_init(NcObj& object, ParameterList& list) {
    if (object.is_virtual_axis()) return;
    const NcAxisController& controller = object.axis().controller;

    // An axis whose drive is in the controller gets neither of the two modes, here or in the
    // second list.
    if (!is_drive_in_controller(object.axis())) {
        // Zero is sent here and any other value at the end of the second list. With position mode
        // 3 and speed mode 0, the speed controller's mode goes out now and the position
        // controller's after its model parameters.
        if (controller.position_mode == 0) append(list, {{PositionControllerMode, controller.position_mode}});
        if (controller.speed_mode == 0) append(list, {{SpeedControllerMode, controller.speed_mode}});
    }
    // Left out if it equals the mode that the drive last accepted, as noted by the list engine, so
    // initialising again does not write the same mode once more.
    if (controller.mode != object.work.controller_mode) append(list, {{ControllerMode, controller.mode}});
    append(list, {
                     {PositionController1, controller.position.par100},
                     {PositionController2, controller.position.par101},
                     {PositionController3, controller.position.par102},
                     {PositionController4, controller.position.par103},
                     {PositionController5, controller.position.par104},
                     {PositionController6, controller.position.par105},
                     {SpeedController1, controller.speed.par253},
                     {SpeedController2, controller.speed.par255},
                     {SpeedController3, controller.speed.par283},
                 });
    if (controller.mode == NcControllerModeParameters::kMode)
        controller_mode_par_init(controller.mode_parameters, list);
    append(list, {
                     {FeedForward1, controller.feed_forward.par746},
                     {FeedForward2, controller.feed_forward.par87},
                     {FeedForward3, controller.feed_forward.par89},
                     {FeedForward4, controller.feed_forward.par24},
                     {FeedForward5, controller.feed_forward.par301},
                     {FeedForward6, controller.feed_forward.par747},
                 });
}

// The values go before the type, so that a filter is switched on with its values already in place.
// Type 0 needs no values, and the row with the type alone switches the filter off. The index is
// added to the number of the first filter's parameter, so the parameters of the filters have to
// follow each other without gaps.
void isq_filter_par_init(NcCurrentFilter& filter, uint16_t index, ParameterList& list) {
    if (filter.type != 0) append_isq_filter_values(filter, index, list);
    append(list, {{IsqFilter1Type + index, filter.type}});
}

void encoder_if_par_init(NcObj& object, ParameterList& list) {
    if (object.is_virtual_axis()) return;
    const NcAxisEncoder& encoder = object.axis().encoder;
    append(list, {{Encoder1, encoder.par672}, {Encoder2, encoder.par673}, {Encoder3, encoder.par674}});
}

void dig_in_par_init(NcObj& object, ParameterList& list) {
    if (object.is_virtual_axis()) return;
    // Gathers the inputs whose configuration word has all the bits of the pattern, not just some:
    // with a pattern of 0x0003, a word of 0x0001 would not count.
    const auto inputs_with = [&](uint16_t bits) {
        return bits_where(object.axis().digital_inputs.config, [=](uint16_t word) { return (word & bits) == bits; });
    };
    append(list, {
                     {DigitalInputs1, inputs_with(NcAxisDigitalInputs::kToPar186)},
                     {DigitalInputs2, inputs_with(NcAxisDigitalInputs::kToPar184)},
                     {DigitalInputs3, inputs_with(NcAxisDigitalInputs::kToPar583)},
                 });
}

void basis_move_par_init(NcObj& object, ParameterList& list) {
    const NcAxisBasisMove& move = object.axis().basis_move;
    // Both kinds of axis share the rows below, so the six parameters must have consecutive
    // numbers, in the same order, from either starting point.
    const DrvParId first = object.is_virtual_axis() ? VirtualBasisMove1 : BasisMove1;
    append(list, {
                     {first, move.speed1},
                     {first + 1, move.speed2},
                     {first + 2, move.par163},
                     {first + 3, move.par164},
                     {first + 4, move.par165},
                     {first + 5, move.par166},
                 });
}

void stop_conf_par_init(NcObj& object, ParameterList& list) {
    const NcAxisStop& stop = object.axis().stop;
    // The index row tells the drive which entry the rows after it belong to, so it has to stand
    // directly before them. Each pass raises the index once, in whichever branch it takes. Four
    // configurations, for instance, would make 4 * 3 + 3 = 15 rows for a real axis and 4 * 2 = 8
    // for a virtual one.
    for (uint8_t index = 0; const NcStopConfiguration& entry : stop.configurations) {
        if (object.is_virtual_axis()) {
            append(list, {{VirtualStopConfigIndex, index++}, {VirtualStopConfigEntry, entry.par174}});
        } else {
            append(list,
                   {{StopConfigIndex, index++}, {StopConfigEntry1, entry.par174}, {StopConfigEntry2, entry.par175}});
        }
    }
    if (object.is_virtual_axis()) return;
    append(list, {{StopConfig1, stop.par1193}, {StopConfig2, stop.par1618}, {StopConfig3, stop.par197}});
}

void homing_par_init(NcObj& object, ParameterList& list) {
    // The empty list still ends as a success, so a homing of a virtual axis passes through its
    // preparation without a request.
    if (object.is_virtual_axis()) return;
    const NcAxisHoming& homing = object.axis().homing;
    append(list, {
                     {Homing1, homing.par153},
                     {Homing2, homing.par154},
                     {Homing3, homing.par155},
                     {Homing4, homing.par158},
                 });
    // One row depends on where the drive is, so the list is appended in three parts to keep the
    // order of the rows.
    if (!is_drive_in_controller(object.axis())) append(list, {{Homing5, homing.par1189}});
    append(list, {{Homing6, homing.par1188}, {Homing7, homing.par1182}});
}

// Makes a plain function out of a pointer to a section, so that the table can hold one for each
// group. It works for any section with an `initialised` byte.
template <auto Section>
uint8_t& flag_of(NcAxisStruct& axis) {
    return (axis.*Section).initialised;
}

// Rows are found by their code, so their order here has no effect on the order of sending. The
// controller's row builds the first list only; `cmd_init` appends the second itself.
constexpr auto kGroups = std::to_array<ParameterGroup>({
    {NcCmdCode::InitLimits, kLimitsGroup, flag_of<&NcAxisStruct::limits>, axlim_par_init},
    {NcCmdCode::InitController, kControllerGroup, flag_of<&NcAxisStruct::controller>, controller_par_init},
    {NcCmdCode::InitEncoderInterface, kEncoderGroup, flag_of<&NcAxisStruct::encoder>, encoder_if_par_init},
    {NcCmdCode::InitDigitalInputs, kDigitalInputsGroup, flag_of<&NcAxisStruct::digital_inputs>, dig_in_par_init},
    {NcCmdCode::InitBasisMovements, kBasisMoveGroup, flag_of<&NcAxisStruct::basis_move>, basis_move_par_init},
    {NcCmdCode::InitStopConfiguration, kStopGroup, flag_of<&NcAxisStruct::stop>, stop_conf_par_init},
    {NcCmdCode::InitHoming, kHomingGroup, flag_of<&NcAxisStruct::homing>, homing_par_init},
});

}  // namespace

// Null for a code that is not in the table. Otherwise the pointer refers to the constant table and
// stays valid.
const ParameterGroup* find_parameter_group(NcCmdCode code) {
    const auto* group = std::ranges::find(kGroups, code, &ParameterGroup::code);
    return group != kGroups.end() ? group : nullptr;
}

// The filter is not const, so each row also keeps the address of its field. The same rows can
// therefore serve a list that is read back, not only one that is written.
void append_isq_filter_values(NcCurrentFilter& filter, uint16_t index, ParameterList& list) {
    append(list, {
                     {IsqFilter1Value1 + index, filter.par1033},
                     {IsqFilter1Value2 + index, filter.par1036},
                     {IsqFilter1Value3 + index, filter.par1039},
                     {IsqFilter1Value4 + index, filter.par1042},
                     {IsqFilter1Value5 + index, filter.par1045},
                     {IsqFilter1Value6 + index, filter.par824},
                     {IsqFilter1Value7 + index, filter.par827},
                 });
}

// Builds the controller group's second list: first the filters, which every real axis gets, then
// the values that the chosen modes need, and the modes themselves last.
void controller2_par_init(NcObj& object, ParameterList& list) {
    NcAxisController& controller = object.axis().controller;
    for (uint16_t index = 0; NcCurrentFilter & filter : controller.filters) {
        isq_filter_par_init(filter, index++, list);
    }
    if (is_drive_in_controller(object.axis())) return;

    const NcControllerModel& model = controller.model;
    const uint16_t speed_mode = controller.speed_mode;
    // Mode 3 in either controller calls for all six model parameters. Position mode 3 with speed
    // mode 0 gives Model1 to Model6 and then the position mode; position mode 0 with speed mode 4
    // gives Model1, Model2, the two speed controller values and then the speed mode.
    const bool full_model = controller.position_mode == kFullModelMode || speed_mode == kFullModelMode;
    if (full_model || speed_mode == kSpeedPartModelMode) {
        append(list, {{Model1, model.par1600}, {Model2, model.par1626}});
    }
    if (full_model) {
        append(list, {
                         {Model3, model.par1601},
                         {Model4, model.par1627},
                         {Model5, model.par1602},
                         {Model6, model.par1603},
                     });
    }
    // Covers speed modes 3, 4 and 5. The position mode has no say here, even when it is 3.
    if (speed_mode >= kFullModelMode && speed_mode <= kSpeedNoModelMode) {
        append(list, {{SpeedController4, controller.par1628}, {SpeedController5, controller.par1585}});
    }
    // Last, so that a controller changes to its mode with the parameters already there. A mode of
    // zero has gone out at the head of the first list and is not repeated.
    append_unless_zero(list, {{PositionControllerMode, controller.position_mode}, {SpeedControllerMode, speed_mode}});
}

}  // namespace krx
