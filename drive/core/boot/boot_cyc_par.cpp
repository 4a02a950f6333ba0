// The engine behind the start-up's cyclic request lists.
#include "drive/core/boot/boot_cyc_par.h"

#include <algorithm>
#include <cstring>

#include "drive/core/boot/startup_waits.h"
#include "drive/core/model/list_turns.h"
#include "drive/core/network/cyclic_channel.h"

namespace krx {
namespace {

using State = BootCycPar::State;

constexpr uint32_t kSynchronSeconds = 10;

// Loads the record into its channel and starts the request. When it is refused, the list ends in
// Refused, with whatever the channel put into the status.
State send(NcMod& drive, const BootCycParRecord& record, err_rec& status) {
    CycParChannel& cyclic = drive.channels[record.channel].cyclic;
    cyclic.request_id = record.par_id;
    cyclic.request_data = record.data;
    cyclic.untraced = record.untraced;
    return cyc_par_requ(drive, status, record.access, record.extra, record.channel) ? State::Await : State::Refused;
}

/// `Send` after a good answer.
State await(NcMod& drive, uint8_t channel, err_rec& status) {
    // A local result keeps the caller's status untouched unless the request failed. The response
    // id then tells a drive that stayed silent from one that answered with an error.
    err_rec result;
    if (cyc_par_resp(drive, result, channel) == Progress::Running) return State::Await;
    if (!result.failed()) return State::Send;
    status = result;
    return drive.channels[channel].cyclic.response_id == DrvParId::None ? State::NoAnswer : State::ErrorAnswer;
}

/// False when the record expects something else.
bool take_answer(const NcMod& drive, BootCycParRecord& record) {
    if (record.access != Access::Read) return true;
    const Bytes answer = Bytes(drive.channels[record.channel].cyclic.input.telegram.data).first(record.length);
    std::ranges::copy(answer, record.data.begin());
    // The destination is filled before the comparison, so it holds the drive's value even when
    // that is not the expected one.
    if (record.destination != nullptr) std::memcpy(record.destination, answer.data(), answer.size());
    return !record.expected || std::ranges::equal(answer, Bytes(*record.expected).first(record.length));
}

bool is_ready(uint32_t general_status) {
    // In step must be set and busy clear; a drive that is in step but still busy is not ready.
    return (general_status & (kGeneralStatusInStep | kGeneralStatusSystemBusy)) == kGeneralStatusInStep;
}

// Finished comes with a failed status here, so a caller has to look at the status to tell giving
// up from success.
Progress give_up_if(bool overdue, err_rec& status) {
    if (!overdue) return Progress::Running;
    status = {.number = NcErrorNumber::DriveNotSynchronous, .info = kSynchronSeconds};
    return Progress::Finished;
}

}  // namespace

BootCycParBuilder& BootCycParBuilder::read(DrvParId par_id, MutableBytes destination) {
    // The size is limited before it is narrowed: cast first, a destination of 300 bytes would
    // become a length of 44.
    const auto length = static_cast<uint8_t>(std::min(destination.size(), sizeof(ParData)));
    return add({.par_id = par_id, .length = length, .destination = destination.data()});
}

BootCycParBuilder& BootCycParBuilder::write(DrvParId par_id, Bytes data) {
    BootCycParRecord record{.par_id = par_id, .access = Access::Write};
    record.length = static_cast<uint8_t>(std::min(data.size(), record.data.size()));
    std::copy_n(data.begin(), record.length, record.data.begin());
    return add(record);
}

// The builder's current channel and extra replace those in the record. A full list stays as it is.
BootCycParBuilder& BootCycParBuilder::add(BootCycParRecord record) {
    record.channel = channel_;
    record.extra = extra_;
    if (list_.count < list_.records.size()) list_.records[list_.count++] = record;
    return *this;
}

// Takes one step per call and never blocks. With two records, the first call sends record 0; the
// call that finds its answer also sends record 1; the call that finds that answer ends in Done. An
// empty list is done at once. After a mismatch the status is unchanged, so the list's state has to
// be read as well.
Progress BootCycParTransfer(NcMod& drive, BootCycPar& list, err_rec& status) {
    if (list.state == State::Await) {
        BootCycParRecord& record = list.records[list.index];
        list.state = await(drive, record.channel, status);
        if (list.state == State::Send && !take_answer(drive, record)) list.state = State::Mismatch;
        // The index moves on only after a good answer, so after a failure it still names the
        // record concerned.
        if (list.state == State::Send) ++list.index;
    }
    if (list.state == State::Send && list.index < list.count) {
        const BootCycParRecord& record = list.records[list.index];
        // The state remains Send, so the next call tries the same record again. This return skips
        // the leaving of the channel below.
        if (!list_takes_turn(drive, record.channel)) return Progress::Running;
        list.state = send(drive, record, status);
    } else if (list.state == State::Send) {
        list.state = State::Done;
    }
    // Each ending, good or bad, gives up the channel here.
    if (list.state != State::Await) list_leaves_channel(drive);
    return list.state == State::Await ? Progress::Running : Progress::Finished;
}

// Called until it returns Finished, and the drive is ready only if the status is then clean. The
// deadline counts from the boot timer, which must be started beforehand.
Progress BootCycPar_WaitDriveSynchron(NcMod& drive, BootCycPar& list, err_rec& status) {
    if (drive.is_virtual()) return Progress::Finished;
    CycParChannel& cyclic = drive.channels.front().cyclic;
    const bool overdue = ticks_since(drive.boot.timer_start) >= kSynchronSeconds * kTicksPerSecond;

    if (!reports_synchronous(drive)) {
        // A request that was under way when the drive lost synchronism is abandoned, so that a
        // fresh one is sent once it is back.
        cyclic.outstanding = false;
        list.state = State::Send;
        return give_up_if(overdue, status);
    }
    if (list.state == State::Send) {
        list.state = send(drive, {.par_id = DrvParId::GeneralStatus}, status);
        return list.state == State::Await ? Progress::Running : Progress::Finished;
    }

    list.state = await(drive, 0, status);
    // Silence is forgiven until the deadline, and the error that await stored is wiped before the
    // next try. An error answer ends the wait at once.
    if (list.state == State::NoAnswer && !overdue) {
        status = {};
        list.state = State::Send;
        return Progress::Running;
    }
    if (list.state != State::Send) return list.state == State::Await ? Progress::Running : Progress::Finished;

    const auto general_status = load_le<uint32_t>(cyclic.input.telegram.data.data());
    note_general_status(drive, general_status);
    // When the drive is not ready, the state is still Send, so the next call asks for the general
    // status again.
    return is_ready(general_status) ? Progress::Finished : give_up_if(overdue, status);
}

}  // namespace krx
