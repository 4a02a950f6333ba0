// One engine for the lists that are written and those that are read.
#include "drive/services/commands/list_engine.h"

#include <cstring>

#include "drive/services/commands/parameter_request.h"

namespace krx {
namespace {

// An entry beyond the capacity is dropped and the list marked as failed. The entries that fitted
// are still sent, but the group does not become initialised.
void append_entry(ParameterList& list, const ParameterListEntry& entry) {
    if (list.count == list.entries.size()) {
        list.ok = false;
        return;
    }
    list.entries[list.count++] = entry;
}

void take_answer(NcMod& drive, NcObj& object, const ParameterList& list, Access access) {
    const ParameterListEntry& entry = list.entries[list.index];
    if (access == Access::Read) {
        // Rows made from a constant or a temporary have no field, and their answer is dropped. The
        // length comes from the field's type, so the copy stays within the field.
        if (entry.field != nullptr) std::memcpy(entry.field, answer_of<ParData>(drive, object).data(), entry.length);
    } else if (entry.par_id == DrvParId::ControllerMode && list.init_bit == kControllerGroup) {
        // Kept only once the drive has accepted the mode; `controller_par_init` compares against
        // it and leaves out a mode that is already set.
        object.work.controller_mode = entry.data[0];
    }
}

// Ends the list without going through `finish`, so the group's flag keeps its former value. Used
// when a request was not sent or not answered, or when the start was withdrawn.
Progress fail(ParameterList& list) {
    list.ok = false;
    return Progress::Finished;
}

// Writes the group's flag both ways: a list with an error sets it back to 0, even if the group had
// been initialised before.
Progress finish(NcObj& object, ParameterList& list) {
    list.state = ParameterListState::Done;
    if (list.status != nullptr) {
        *list.status = list.ok ? 1 : 0;
        if (list.ok) mark_group_initialised(object, list.init_bit);
    }
    return Progress::Finished;
}

Progress send_next(NcMod& drive, NcObj& object, ParameterList& list, Access access) {
    // An empty list, such as the homing group's on a virtual axis, ends here without a request and
    // counts as a success.
    if (list.index >= list.count) return finish(object, list);

    // Set before giving way, so that the next call comes back here to send and does not wait for
    // an answer to a request that never went out.
    list.state = ParameterListState::Send;
    NcChannel& channel = drive.channel_of(object);
    if (give_way_to_hprio(channel)) {
        // Only a written list can be preparing a start. A read list just lets the halt pass and
        // goes on afterwards.
        const bool withdrawn = access == Access::Write && withdraw_start_if_stopped(channel.motion, object);
        return withdrawn ? fail(list) : Progress::Running;
    }

    const ParameterListEntry& entry = list.entries[list.index];
    const ParameterRequest request{access, entry.par_id, access == Access::Write ? entry.data : ParData{}};
    if (send_request(drive, object, request) != Outcome::Waiting) return fail(list);
    list.state = ParameterListState::Await;
    return Progress::Running;
}

// Handles at most one answer per call and sends the next request in that same call. If entry 1 of
// three gets an error, GoOn still sends entry 2 and ends with the flag at 0, while Stop ends the
// list without sending it.
Progress execute(NcMod& drive, NcObj& object, ParameterList& list, Access access, OnError on_error) {
    if (list.state == ParameterListState::Done) return Progress::Finished;
    if (list.state == ParameterListState::Send) return send_next(drive, object, list, access);

    const Outcome outcome = await_answer(drive, object);
    if (outcome == Outcome::Waiting) return Progress::Running;
    if (outcome == Outcome::Unanswered) return fail(list);

    if (outcome == Outcome::Answered) {
        take_answer(drive, object, list, access);
    } else if (on_error == OnError::Stop) {
        list.ok = false;
        return finish(object, list);
    } else if (outcome == Outcome::Error) {
        list.ok = false;
    }
    ++list.index;
    return send_next(drive, object, list, access);
}

}  // namespace

void append(ParameterList& list, std::initializer_list<ListRow> rows) {
    for (const ListRow& row : rows) append_entry(list, row.entry);
}

// Whether a row is zero was settled when the row was made, from the value it had then.
void append_unless_zero(ParameterList& list, std::initializer_list<ListRow> rows) {
    for (const ListRow& row : rows) {
        if (!row.zero) append_entry(list, row.entry);
    }
}

Progress par_init_execute(NcMod& drive, NcObj& object, ParameterList& list, OnError on_error) {
    return execute(drive, object, list, Access::Write, on_error);
}

Progress par_read_execute(NcMod& drive, NcObj& object, ParameterList& list, OnError on_error) {
    return execute(drive, object, list, Access::Read, on_error);
}

// A halt takes away the start of a movement or of a set-up, whereas the stop of a set-up leaves a
// movement's start alone. False means that nothing was withdrawn, and an interrupted list may go
// on.
bool withdraw_start_if_stopped(MotionBits& motion, const NcObj& object) {
    const bool halted = motion.stop.has(object);
    if (halted && motion.move_start.has(object)) {
        motion.move_start.clear(object);
        return true;
    }
    if ((halted || motion.setup_stop.has(object)) && motion.setup_start.has(object)) {
        motion.setup_start.clear(object);
        return true;
    }
    return false;
}

// The bits add up, so the groups may come in any order and more than once. Masking with the needed
// groups lets further bits be set without effect on the comparison.
void mark_group_initialised(NcObj& object, uint8_t group_bit) {
    const uint8_t needed = object.is_virtual_axis() ? kVirtualAxisGroups : kAxisGroups;
    object.work.initialised_groups |= group_bit;
    if ((object.work.initialised_groups & needed) == needed) object.axis().global.initialised = 1;
}

}  // namespace krx
