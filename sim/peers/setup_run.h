// A drive channel's identification runs, which measure the motor or tune the controller. A run takes its time and
// reports a quality; what it would have found is whatever a test has put into the parameter store.
#pragma once

#include <optional>

#include "sim/peers/wire.h"

namespace sim {

class SetupRun {
public:
    // How the next runs go.
    uint32_t duration_us = 150'000;
    float quality = 95;
    bool fails = false;

    bool running() const { return state_ == kBusy; }

    std::optional<wire::Answer> serve(const wire::Request& request) {
        using namespace wire;
        if (request.id == par::kSetupState) return read_only(request, state_);
        if (request.id == par::kSetupQuality) return read_only(request, result_);
        if (request.id != par::kSetupCommand || !request.write) return std::nullopt;

        const auto wanted = request.value<uint16_t>();
        if (wanted == command::kStop && running()) state_ = kAborted;
        if (wanted != command::kStart) return done();
        if (running()) return refusal(error::kBusy);
        restart();
        state_ = kBusy;
        return done();
    }

    /// Cyclic.
    void advance(uint32_t elapsed_us) {
        if (!running()) return;
        running_us_ += elapsed_us;
        if (running_us_ < duration_us) return;
        state_ = fails ? kFailed : 0;
        result_ = fails ? 0 : quality;
    }

    void restart() {
        state_ = running_us_ = 0;
        result_ = 0;
    }

private:
    static constexpr uint32_t kBusy = 1;
    static constexpr uint32_t kFailed = 2;
    static constexpr uint32_t kAborted = 4;

    uint32_t state_ = 0;
    uint32_t running_us_ = 0;
    float result_ = 0;
};

}  // namespace sim
