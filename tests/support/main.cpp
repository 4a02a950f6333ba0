// The entry of every test program.
#include <gmock/gmock.h>

#include <cstdio>

#include "sim/kernel/controller.h"
#include "tests/support/locale.h"

namespace {

/// Says how to repeat the interleaving of a test that failed.
class SeedReporter : public testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (result.failed() && !seed_) seed_ = sim::latest_seed();
    }

    void OnTestEnd(const testing::TestInfo& /*test*/) override {
        if (seed_) std::printf("The controller ran with SIM_SEED=%u\n", *seed_);
        seed_.reset();
    }

    std::optional<uint32_t> seed_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    if (!test::set_locale_of_run()) return 1;
    testing::UnitTest::GetInstance()->listeners().Append(new SeedReporter);
    return RUN_ALL_TESTS();
}
