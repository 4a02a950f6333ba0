// The exclusive mode of the NC test. With a copy, the manager drives one of the link context's private structures in
// place of the application's: the NC application task exchanges the two between its cycles, so each change of side
// takes two steps here, one before the exchange and one after it. Working in place, the tool only waits a while.
#include "drive/services/link/exclusive_mode.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "drive/core/model/ticks.h"
#include "drive/core/support/error_log.h"
#include "drive/services/actions/action_entries.h"

namespace krx {
namespace {

/// How long the tool waits while it works on the application's structure, before the mode counts as changed.
constexpr uint32_t kInPlaceTicks = 400;

struct ByteRange {
    size_t offset;
    size_t length;
};

#define AXIS_FIELD(member)                                                           \
    ByteRange {                                                                      \
        offsetof(NcAxisStruct, member), sizeof(std::declval<NcAxisStruct&>().member) \
    }

/// What the manager and the drive have written into an axis structure while it was driven: the flags of the
/// parameter groups, the network and movement state, the set-up results, the message block and the test block.
const ByteRange kStatusPart[] = {
    AXIS_FIELD(simulation.on),
    AXIS_FIELD(global.initialised),
    AXIS_FIELD(network),
    AXIS_FIELD(digital_inputs.initialised),
    AXIS_FIELD(digital_inputs.status),
    AXIS_FIELD(digital_inputs.reserved334),
    AXIS_FIELD(encoder.initialised),
    AXIS_FIELD(limits.initialised),
    AXIS_FIELD(controller.initialised),
    AXIS_FIELD(controller.on),
    AXIS_FIELD(move),
    AXIS_FIELD(stop.initialised),
    AXIS_FIELD(homing.initialised),
    AXIS_FIELD(homing.done),
    AXIS_FIELD(homing.status1),
    AXIS_FIELD(basis_move.initialised),
    AXIS_FIELD(basis_move.in_position),
    AXIS_FIELD(basis_move.option.initialised),
    AXIS_FIELD(setup.active),
    AXIS_FIELD(setup.code),
    AXIS_FIELD(setup.data_object.ident),
    AXIS_FIELD(setup.data_object.done),
    AXIS_FIELD(setup.data_object.error),
    AXIS_FIELD(setup.data_object.reserved814),
    AXIS_FIELD(setup.asynchronous_motor.state),
    AXIS_FIELD(setup.asynchronous_motor.result),
    AXIS_FIELD(setup.synchronous_motor.state),
    AXIS_FIELD(setup.synchronous_motor.result),
    AXIS_FIELD(setup.motor_phasing.state),
    AXIS_FIELD(setup.motor_phasing.par63),
    AXIS_FIELD(setup.motor_phasing.par47),
    AXIS_FIELD(setup.motor_phasing.reserved1001),
    AXIS_FIELD(setup.controller.state),
    AXIS_FIELD(setup.current_ripple.state),
    AXIS_FIELD(setup.current_ripple.result),
    AXIS_FIELD(message),
    AXIS_FIELD(test),
};

#undef AXIS_FIELD

bool is_moving(const NcAxisStruct& axis) {
    return axis.move.kind != NcMoveKind::Standstill;
}

/// Ok when nothing (more) keeps the mode from ending; anything else means to try again in a later step.
NcIfResult nc_test_off_move_abort(NcObj& axis, bool no_abort, bool moving) {
    if (no_abort || !moving) return NcIfResult::Ok;
    return MotionComp_ncaction_hw(axis, NcSubject::Movement, NcAction::Stop);
}

void write_log_nc_test_exclusive_state(const nc_list& manager, const NcObj& axis, const char* state) {
    FixedText<79> name(text_in(axis.header().name));
    if (name.empty()) {
        const NcMod& drive = *axis.drive;
        const InterfaceText interface = manager.interface_name(drive);
        format_text(name.tail(), axis.is_virtual_axis() ? "%s.ST%u_VAxis%u" : "%s.ST%u_Axis%u", interface.c_str(),
                    unsigned{drive.node}, axis.channel + 1U);
    }
    log_info(0, "%s: NC Test Exclusive Mode %s", name.c_str(), state);
}

NcAxisStruct& application_of(const NcObj& axis) {
    return *reinterpret_cast<NcAxisStruct*>(axis.link.other);
}

/// The slot of one of the context's copies; none for any other structure.
std::optional<size_t> copy_slot(const NcLinkContext& link, const NcAxisStruct* structure) {
    const auto* found = std::ranges::find_if(link.copies, [&](const NcAxisStruct& copy) { return &copy == structure; });
    if (found == link.copies.end()) return std::nullopt;
    return static_cast<size_t>(found - link.copies.begin());
}

/// Has the NC application task exchange the structures before its next cycle.
void request_switch(nc_list& manager, NcObj& axis, LinkSwitch::Request request) {
    const std::lock_guard lock(manager.locks.global_data);
    axis.link.request = request;
    axis.drive->link_switches = axis.drive->link_switches + 1;
}

void finish(NcTestBlock& test, NcExclusiveStatus status) {
    test.exclusive_status = status;
    test.exclusive_request = NcExclusiveRequest::None;
}

void refuse(NcTestBlock& test, NcExclusiveStatus status) {
    test.exclusive_status = status;
    test.exclusive_request = NcExclusiveRequest::Refused;
}

void take_a_copy(nc_list& manager, NcObj& axis) {
    NcLinkContext& link = *manager.nc_link.context;
    NcAxisStruct& application = axis.axis();
    if (axis.deployment == nullptr) {
        const std::lock_guard lock(manager.locks.global_data);
        axis.access.in_use_without_mapping = true;
    }
    const auto slot = std::ranges::find(link.copy_in_use, 0);
    if (slot == link.copy_in_use.end()) return refuse(application.test, NcExclusiveStatus::NoFreeCopy);

    *slot = 1;
    NcAxisStruct& copy = link.copies[static_cast<size_t>(slot - link.copy_in_use.begin())];
    application.test.work_structure = &copy;
    application.test.exclusive_status = NcExclusiveStatus::Busy;
    copy = application;
    axis.link.other = &copy.header;
    axis.access.exclusive = true;
    request_switch(manager, axis, LinkSwitch::Request::ToCopy);
}

/// The copy is driven now: it starts from what the application's structure holds at this moment.
void take_over_the_copy(const nc_list& manager, NcObj& axis) {
    NcAxisStruct& copy = axis.axis();
    copy = application_of(axis);
    finish(copy.test, NcExclusiveStatus::On);
    write_log_nc_test_exclusive_state(manager, axis, "ON");
}

void enter(nc_list& manager, NcObj& axis) {
    NcAxisStruct& driven = axis.axis();
    NcTestBlock& test = driven.test;
    if (driven.test_options.work_in_place != 0) {
        if (test.exclusive_status != NcExclusiveStatus::Busy) {
            test.work_structure = &driven;
            test.exclusive_status = NcExclusiveStatus::Busy;
            axis.link.start_tick = nc_ticks();
        } else if (ticks_since(axis.link.start_tick) > kInPlaceTicks) {
            finish(test, NcExclusiveStatus::On);
        }
        return;
    }
    if (!axis.access.exclusive) return take_a_copy(manager, axis);
    if (test.exclusive_status == NcExclusiveStatus::Busy) return take_over_the_copy(manager, axis);
    finish(test, NcExclusiveStatus::On);
}

/// Stops the axis once, before the mode may end. False while the stop is still to be asked for.
bool stop_before_leaving(NcObj& axis) {
    NcAxisStruct& driven = axis.axis();
    if (driven.test.exclusive_status == NcExclusiveStatus::Busy) return true;
    const bool no_abort = driven.test_options.no_move_abort != 0;
    if (nc_test_off_move_abort(axis, no_abort, is_moving(driven)) != NcIfResult::Ok) return false;
    driven.test.exclusive_status = NcExclusiveStatus::Busy;
    axis.link.start_tick = nc_ticks();
    return true;
}

void leave_in_place(NcObj& axis) {
    NcAxisStruct& driven = axis.axis();
    const bool already_stopping = driven.test.exclusive_status == NcExclusiveStatus::Busy;
    if (!stop_before_leaving(axis) || !already_stopping) return;
    // The time runs while the axis stands, or from the start when a movement may go on.
    if (is_moving(driven) && driven.test_options.no_move_abort == 0) {
        axis.link.start_tick = nc_ticks();
    } else if (ticks_since(axis.link.start_tick) > kInPlaceTicks) {
        finish(driven.test, NcExclusiveStatus::Off);
    }
}

void give_back_the_copy(nc_list& manager, NcObj& axis) {
    NcAxisStruct& copy = axis.axis();
    if (!stop_before_leaving(axis)) return;
    if (is_moving(copy) && copy.test_options.no_move_abort == 0) return;
    if (!copy_slot(*manager.nc_link.context, &copy)) return refuse(copy.test, NcExclusiveStatus::CopyNotFound);

    copy_ax_status(application_of(axis), copy);
    request_switch(manager, axis, LinkSwitch::Request::Back);
}

/// The application's structure is driven again. Its slot is given up only now, when the copy no longer is.
void end_exclusive_mode(const nc_list& manager, NcObj& axis) {
    NcLinkContext& link = *manager.nc_link.context;
    if (const auto slot = copy_slot(link, reinterpret_cast<const NcAxisStruct*>(axis.link.other))) {
        link.copy_in_use[*slot] = 0;
    }
    axis.access.exclusive = false;
    finish(axis.axis().test, NcExclusiveStatus::Off);
    write_log_nc_test_exclusive_state(manager, axis, "OFF");
}

void leave(nc_list& manager, NcObj& axis) {
    NcAxisStruct& driven = axis.axis();
    if (driven.test_options.work_in_place != 0) return leave_in_place(axis);
    if (!axis.access.exclusive) return finish(driven.test, NcExclusiveStatus::Off);
    if (driven.test.work_structure == &driven) return give_back_the_copy(manager, axis);
    end_exclusive_mode(manager, axis);
}

}  // namespace

void exclusive_mode_step(nc_list& manager, NcObj& axis) {
    switch (axis.axis().test.exclusive_request) {
        case NcExclusiveRequest::Enter: return enter(manager, axis);
        case NcExclusiveRequest::Leave: return leave(manager, axis);
        default: return;
    }
}

void copy_ax_status(NcAxisStruct& destination, const NcAxisStruct& source) {
    auto* const to = reinterpret_cast<uint8_t*>(&destination);
    const auto* const from = reinterpret_cast<const uint8_t*>(&source);
    for (const auto [offset, length] : kStatusPart) std::memcpy(to + offset, from + offset, length);
}

}  // namespace krx
