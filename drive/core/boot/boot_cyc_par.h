// Lists of requests that the start-up sends over the cyclic parameter channel. The idle task places each request and
// looks for its answer; the network driver carries the telegrams.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/bytes.h"

namespace krx {

/// Fills a list from its start. What goes beyond its capacity is dropped.
class BootCycParBuilder {
public:
    explicit BootCycParBuilder(BootCycPar& list) : list_(list) { list = {}; }

    /// For the requests that follow.
    BootCycParBuilder& on(uint8_t channel, uint8_t extra = 0) {
        channel_ = channel;
        extra_ = extra;
        return *this;
    }

    /// `destination` holds at most six bytes and stays in place until the list has stopped.
    BootCycParBuilder& read(DrvParId par_id, MutableBytes destination);

    template <Scalar T>
    BootCycParBuilder& read(DrvParId par_id, T& destination) {
        return read(par_id, mutable_bytes_of(destination));
    }

    /// For an answer that only the network trace is to show.
    BootCycParBuilder& ask(DrvParId par_id) { return read(par_id, {}); }

    BootCycParBuilder& write(DrvParId par_id, Bytes data = {});

    template <Scalar T>
    BootCycParBuilder& write(DrvParId par_id, T value) {
        return write(par_id, bytes_of(value));
    }

private:
    BootCycParBuilder& add(BootCycParRecord record);

    BootCycPar& list_;
    uint8_t channel_ = 0;
    uint8_t extra_ = 0;
};

/// Takes an answer, if there is one, and sends the next request. Once finished, the list's state tells why.
Progress BootCycParTransfer(NcMod& drive, BootCycPar& list, err_rec& status);

/// Waits, for ten seconds from `boot.timer_start`, until the drive runs in step and serves the cyclic channel.
/// Uses the state of `list`, but none of its records.
Progress BootCycPar_WaitDriveSynchron(NcMod& drive, BootCycPar& list, err_rec& status);

}  // namespace krx
