// A plant with drives of every transport, and a motion library's way of working with them.
#pragma once

#include <functional>

#include "tests/drive/support/drive_rig.h"

namespace test {

/// The manager's task class in these tests; that leaves class 1 for drives in the controller.
inline constexpr uint8_t kManagerClass = 2;

class TransportRig : public DriveRig {
public:
    explicit TransportRig(const sim::Config& config = {}) : DriveRig(config) {
        plant.project.configuration.task_class = kManagerClass;
    }

    motion::Axis named(const std::string& name) const { return library().axis(name.c_str()).value(); }

    /// Boots, and lets the phases reach the application structures.
    void boot() {
        plant.boot();
        plant.run_for(20ms);
    }

    /// Issues the action from a PLC program until it is taken, and waits for its end.
    [[nodiscard]] bool perform(const std::function<krx::NcIfResult()>& action, const std::function<bool()>& ended) {
        krx::NcIfResult result{};
        const bool taken = plant.cycle_until(
            kManagerClass, [&] { return (result = action()) != krx::NcIfResult::Busy; }, 1s);
        return taken && result == krx::NcIfResult::Ok && plant.run_until(ended, 5s);
    }

    /// The errors that the request leaves in the axis.
    template <typename Request>
    std::vector<ErrorRecord> couple(const motion::Axis& axis, uint16_t action, Request& request) {
        EXPECT_TRUE(perform([&] { return axis.request(krx::NcSubject{568}, krx::NcAction{action}, &request); },
                            [&] { return request.done != 0 || request.error != 0; }));
        std::vector<ErrorRecord> errors;
        for (const krx::err_rec& error : axis.take_errors()) errors.push_back(ErrorRecord::of(error));
        EXPECT_EQ(request.error != 0, !errors.empty());
        return errors;
    }
};

class TransportTest : public testing::Test, public TransportRig {};

}  // namespace test
