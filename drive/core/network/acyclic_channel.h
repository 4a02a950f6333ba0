// The acyclic parameter channel: one request at a time per drive, each answered by a telegram with the same counter.
//
// A request claims the drive's channel, and whatever ends it gives the channel back. Its data are placed and its answer
// is taken within that time, so no other task can spoil them. Every function fills `status` when it fails and leaves it
// alone otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/bytes.h"

namespace krx {

inline constexpr uint8_t kUsualRepetitions = 3;

struct AcycRequest {
    DrvParId par_id{};
    Access access = Access::Read;
    Bytes data{};          ///< At most `kSegmentSize` bytes.
    size_t padded_to = 0;  ///< Shorter data are filled up with zeros.
    uint8_t extra = 0;     ///< For the network trace.
    uint8_t channel = 0;
    bool untraced = false;  ///< Only an error answer brings it into the network trace.
};

// An `answer` receives as many data bytes as it holds, up to `kSegmentSize`, with zeros for those that did not come.
// After a failure it is unchanged.

/// Sends a request without waiting, so cyclic code may call it. It fails, with information 1, while the channel is in
/// use. After success, `acyc_wait_resp` or `acyc_resp` must follow; a request that nobody asks after expires.
[[nodiscard]] bool acyc_requ(NcMod& drive, err_rec& status, const AcycRequest& request);

/// Looks for the answer once and repeats nothing. `status` tells how a finished request ended, and `answered`, when
/// given, the parameter ID of its answer. Cyclic code may call it.
Progress acyc_resp(NcMod& drive, err_rec& status, MutableBytes answer = {}, DrvParId* answered = nullptr);

/// Waits for the answer, sending the same telegram again after each time-out.
[[nodiscard]] bool acyc_wait_resp(NcMod& drive, err_rec& status, MutableBytes answer = {},
                                  uint8_t repetitions = kUsualRepetitions);

/// Waits for the channel, sends the request and waits for its answer. Gives the number of data bytes that came.
[[nodiscard]] std::optional<size_t> acyc_requ_wait_resp(NcMod& drive, err_rec& status, const AcycRequest& request,
                                                        MutableBytes answer = {},
                                                        uint8_t repetitions = kUsualRepetitions);

/// Takes one telegram that may have come after its request had timed out. Does nothing while the channel is in use.
void acyc_take_late_answer(NcMod& drive);

/// Gives up a request of `acyc_requ` whose sender no longer asks for the answer.
void acyc_abandon(NcMod& drive);

/// Sends a write to all drives of the interface, under a counter of the caller's. Nobody answers.
[[nodiscard]] bool acyc_broadcast_requ(NcMod& drive, err_rec& status, const AcycRequest& request, uint8_t counter);

// Up to three requests in flight, one for each drive channel; nothing waits and nothing is repeated. The caller claims
// the channel before the first request and releases it after the last answer.

[[nodiscard]] bool acyc_claim(NcMod& drive);
void acyc_release(NcMod& drive);
[[nodiscard]] bool nc_net_AcycMultiRequ(NcMod& drive, err_rec& status, const AcycRequest& request);
Progress nc_net_AcycMultiResp(NcMod& drive, err_rec& status, uint8_t channel);

/// Blocking reads and writes of one drive channel's parameters. Not for cyclic code.
class AcycAccess {
public:
    AcycAccess(NcMod& drive, err_rec& status, uint8_t extra = 0, uint8_t channel = 0)
        : drive_(&drive), status_(&status), extra_(extra), channel_(channel) {}

    /// On behalf of an object, whose type and channel mark the requests.
    AcycAccess(const NcObj& object, err_rec& status)
        : AcycAccess(*object.drive, status, object.trace_extra(), object.channel) {}

    [[nodiscard]] AcycAccess without_repetition() const {
        AcycAccess once = *this;
        once.repetitions_ = 0;
        return once;
    }

    [[nodiscard]] NcMod& drive() const { return *drive_; }
    [[nodiscard]] err_rec& status() const { return *status_; }

    [[nodiscard]] bool write(DrvParId par_id, Bytes data = {}, size_t padded_to = 0) const;

    template <Scalar T>
    [[nodiscard]] bool write(DrvParId par_id, T value) const {
        return write(par_id, bytes_of(value));
    }

    /// Gives the number of data bytes that came.
    [[nodiscard]] std::optional<size_t> read(DrvParId par_id, MutableBytes answer) const;

    template <Plain T>
    [[nodiscard]] std::optional<T> read(DrvParId par_id) const {
        T value{};
        if (!read(par_id, mutable_bytes_of(value))) return std::nullopt;
        return value;
    }

private:
    NcMod* drive_;
    err_rec* status_;
    uint8_t extra_;
    uint8_t channel_;
    uint8_t repetitions_ = kUsualRepetitions;
};

}  // namespace krx
