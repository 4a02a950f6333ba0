// The states from which a parameter trace may start or load its configuration, tried on both sides.
#include <functional>

#include "tests/drive/traces/drive_trace_rig.h"

namespace test {
namespace {

using krx::NcTraceStatus;
using testing::ElementsAre;
using testing::IsEmpty;

struct Limit {
    const char* name;
    std::function<void()> check;
};

void PrintTo(const Limit& limit, std::ostream* out) {
    *out << limit.name;
}

const Limit kLimits[] = {
    {"ADriveTraceStartsFromDoneAtMost",
     [] {
         DriveTraceRig rig;
         rig.boot({.drives = 1});
         krx::NcDriveTrace& settings = rig.drive_module(1).trace;
         settings.par_ids[0] = krx::DrvParId{kCycles};
         settings.sampling_time = 0.001F;
         settings.recording_time = 0.005F;
         const motion::DriveModule module = rig.library().drive_module({.node = 1}).value();

         settings.status = NcTraceStatus{2};
         EXPECT_THAT(rig.run(module, 304, 260), ElementsAre(ErrorRecord{32049}));
         EXPECT_EQ(settings.status, NcTraceStatus{2});
         for (const NcTraceStatus status : {NcTraceStatus::Done, NcTraceStatus::Idle}) {
             settings.status = status;
             EXPECT_THAT(rig.run(module, 304, 260), IsEmpty());
             EXPECT_EQ(settings.status, NcTraceStatus::Started);
             ASSERT_TRUE(rig.plant.run_until([&] { return settings.status == NcTraceStatus::Done; }, 2s));
         }
     }},
    {"ATraceLoadsItsConfigurationWhenIdleDoneOrBlocked",
     [] {
         DriveTraceRig rig;
         rig.boot({.drives = 1});
         rig.configure({{rig.axis(1), kCycles}});
         rig.data_object(1, 0, "cfg");
         ASSERT_THAT(rig.run(rig.trace(), 305, 341), IsEmpty());
         for (const auto& [status, refused] :
              {std::pair<uint8_t, bool>{0, false}, {1, false}, {21, false}, {2, true}, {20, true}, {22, true}}) {
             SCOPED_TRACE(static_cast<int>(status));
             rig.data_object(1, 0, "cfg");
             rig.trace()->config.status = NcTraceStatus{status};
             const std::vector<ErrorRecord> errors = rig.run(rig.trace(), 305, 276);
             if (refused) {
                 EXPECT_THAT(errors, ElementsAre(ErrorRecord{32049}));
                 EXPECT_EQ(rig.trace()->data_object.done, 0);
             } else {
                 EXPECT_THAT(errors, IsEmpty());
                 EXPECT_EQ(rig.trace()->data_object.done, 1);
             }
         }
     }},
    {"ADriveTraceAsksForItsStatusEvery100ms",
     [] {
         DriveTraceRig rig;
         rig.boot({.drives = 1});
         krx::NcDriveTrace& settings = rig.drive_module(1).trace;
         settings.par_ids[0] = krx::DrvParId{kCycles};
         settings.sampling_time = 0.001F;
         settings.recording_time = 1;
         const motion::DriveModule module = rig.library().drive_module({.node = 1}).value();
         const sim::ServoDrive& drive = rig.plant.drive(1);
         const auto asked = [&] { return drive.requests_for(129).size(); };
         ASSERT_THAT(rig.run(module, 304, 260), IsEmpty());
         ASSERT_TRUE(rig.plant.run_until([&] { return asked() == 1; }, 200ms));
         for (size_t before = 1; before <= 3; ++before) {
             rig.plant.run_for(100ms - 3ms);
             EXPECT_EQ(asked(), before);
             EXPECT_TRUE(rig.plant.run_until([&] { return asked() == before + 1; }, 6ms));
         }
         EXPECT_TRUE(rig.plant.run_until([&] { return settings.status == NcTraceStatus::Done; }, 2s));
     }},
};

class TraceLimits : public testing::TestWithParam<Limit> {};

TEST_P(TraceLimits, HoldOnBothSides) {
    GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(, TraceLimits, testing::ValuesIn(kLimits),
                         [](const testing::TestParamInfo<Limit>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace test
