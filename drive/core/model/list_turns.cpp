// Turns on a parameter channel between the restart's lists and the high-priority commands.
#include "drive/core/model/list_turns.h"

#include <algorithm>
#include <mutex>

namespace krx {
namespace {

enum class Where : uint8_t { Waiting, OnItsWay };

bool hprio_on(NcMod& drive, uint8_t channel, Where where) {
    return std::ranges::any_of(drive.axes_and_virtual_axes(), [&](const NcObj& object) {
        const bool sent = object.hprio.step<uint8_t>() != 0;
        return object.channel == channel && object.hprio.queued() && sent == (where == Where::OnItsWay);
    });
}

}  // namespace

void begin_list_turns(NcMod& drive) {
    const std::lock_guard lock(drive.manager->locks.global_data);
    drive.reinit.list_turn = {};
    drive.reinit.lists_hold_channels = true;
}

void end_list_turns(NcMod& drive) {
    const std::lock_guard lock(drive.manager->locks.global_data);
    drive.reinit.lists_hold_channels = false;
    drive.reinit.list_turn = {};
}

bool list_takes_turn(NcMod& drive, uint8_t channel) {
    if (!drive.reinit.lists_hold_channels) return true;
    const std::lock_guard lock(drive.manager->locks.global_data);
    ListTurn& turn = drive.reinit.list_turn;
    turn.channel = channel;
    // A command on its way keeps the channel until its answer. One that waits goes first, unless one went already.
    turn.out =
        !hprio_on(drive, channel, Where::OnItsWay) && (turn.lists_next || !hprio_on(drive, channel, Where::Waiting));
    if (turn.out) turn.lists_next = false;
    return turn.out;
}

void list_leaves_channel(NcMod& drive) {
    if (!drive.reinit.lists_hold_channels) return;
    const std::lock_guard lock(drive.manager->locks.global_data);
    drive.reinit.list_turn = {};
}

bool hprio_waits_for_lists(NcMod& drive, const NcObj& object) {
    ListTurn& turn = drive.reinit.list_turn;
    // Outside the lists' hold the turn names no channel.
    if (turn.channel != object.channel || object.hprio.step<uint8_t>() != 0) return false;
    if (turn.out || turn.lists_next) return true;
    turn.lists_next = true;
    return false;
}

}  // namespace krx
