/*
 * Works out the PLCopen state of an axis from its structure and stores it there for the
 * application. Where the library keeps a state word, that word wins, and the derivation is
 * skipped. Only the library's state is traced, and only when it changes.
 */
#include "drive/core/runtime/plcopen_state.h"

#include <utility>

#include "drive/core/model/net_trace.h"
#include "drive/include/actions.h"

namespace krx {
namespace {

// The halt value is compared before `detail` is read as a subject number.
PlcOpenAxisState state_of_basis_move(uint16_t detail) {
    if (detail == kMoveDetailBasisHalt) return PlcOpenAxisState::DiscreteMotion;
    switch (static_cast<NcSubject>(detail)) {
        case NcSubject::DiscreteMove1:
        case NcSubject::DiscreteMove2:
        case NcSubject::DiscreteMove1Option1:
        case NcSubject::DiscreteMove2Option1:
        case NcSubject::DiscreteMove1Option2:
        case NcSubject::DiscreteMove2Option2: return PlcOpenAxisState::DiscreteMotion;
        case NcSubject::ContinuousMove1:
        case NcSubject::ContinuousMove2:
        case NcSubject::ContinuousMove1Option1:
        case NcSubject::ContinuousMove2Option1: return PlcOpenAxisState::ContinuousMotion;
        default: return PlcOpenAxisState::OtherMotion;
    }
}

}  // namespace

// The order of the tests sets the priority. An axis with an error shows ErrorStop even when its
// controller is off, but Disabled when its exclusive status is not On.
PlcOpenAxisState plcopen_state_of(const NcAxisStruct& axis) {
    if (axis.test.exclusive_status != NcExclusiveStatus::On) return PlcOpenAxisState::Disabled;
    if (axis.monitor.error != 0) return PlcOpenAxisState::ErrorStop;
    if (axis.controller.on == 0) return PlcOpenAxisState::Disabled;

    switch (axis.move.kind) {
        case NcMoveKind::Standstill: return PlcOpenAxisState::Standstill;
        case NcMoveKind::Homing: return PlcOpenAxisState::Homing;
        case NcMoveKind::Stop:
            return axis.move.detail == kMoveDetailStop ? PlcOpenAxisState::Stopping : PlcOpenAxisState::StoppedByDrive;
        case NcMoveKind::BasisMove: return state_of_basis_move(axis.move.detail);
        default: return PlcOpenAxisState::OtherMotion;
    }
}

void set_PLCopen_AxState(NcObj& object) {
    AxisWork& work = object.work;
    if (work.library_state == nullptr) {
        object.axis().plcopen_state = plcopen_state_of(object.axis());
        return;
    }
    // The state is the word's high byte: 0x0512 gives 5.
    const auto state = static_cast<uint8_t>(*work.library_state >> 8);
    // Stores the new state and compares the old one in one step, so the sequence 3, 5, 5 is traced
    // once for the 5.
    if (std::exchange(work.traced_library_state, state) != state) {
        write_info_net_trace_pardat1B(*object.drive, TraceScope::Drive, object.trace_extra(), object.channel,
                                      NetTraceCode::PlcOpenAxisState, state);
    }
    object.axis().plcopen_state = static_cast<PlcOpenAxisState>(state);
}

}  // namespace krx
