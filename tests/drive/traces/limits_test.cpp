// The states from which a parameter trace may start or load its configuration, tried on both sides.
#include <algorithm>
#include <functional>

#include "tests/drive/support/limit_table.h"
#include "tests/drive/traces/drive_trace_rig.h"

namespace test {
namespace {

using krx::NcTraceStatus;
using testing::ElementsAre;
using testing::IsEmpty;

using Limit = LimitRow<>;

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
    // A write of the start list that fails with a number from 32768 on is a warning, and the list goes on.
    {"ADriveTraceStartGoesOnPastWarningsFrom32768",
     [] {
         DriveTraceRig rig;
         rig.boot({.drives = 1});
         krx::NcDriveTrace& settings = rig.drive_module(1).trace;
         settings.par_ids[0] = krx::DrvParId{kCycles};
         settings.sampling_time = 0.001F;
         settings.recording_time = 0.005F;
         const motion::DriveModule module = rig.library().drive_module({.node = 1}).value();

         const sim::DriveTrace& in_drive = rig.plant.drive(1).channel().trace;
         const auto polls = [&] { return rig.plant.drive(1).requests_for(129).size(); };

         // The warning is reported, which clears the status, but the drive records and is polled to its end.
         rig.plant.drive(1).faults.refuse(141, 32768);
         EXPECT_THAT(rig.run(module, 304, 260), ElementsAre(ErrorRecord{32768, 0, 141}));
         EXPECT_THAT(rig.take_writes(1), testing::EndsWith("141/4=0.005 1062 137/2=260"));
         EXPECT_NE(in_drive.status(), sim::DriveTrace::Status::Off);
         EXPECT_TRUE(rig.plant.run_until([&] { return settings.status == NcTraceStatus::Done; }, 2s));

         rig.plant.drive(1).faults.refuse(141, 32767);
         EXPECT_THAT(rig.run(module, 304, 260), ElementsAre(ErrorRecord{32767, 0, 141}));
         EXPECT_THAT(rig.take_writes(1), testing::EndsWith("143/4=0 141/4=0.005"));
         const size_t polled = polls();
         EXPECT_EQ(settings.status, NcTraceStatus::Idle);
         rig.plant.run_for(1s);
         EXPECT_EQ(polls(), polled);

         // The same settings again, after the refused start.
         EXPECT_THAT(rig.run(module, 304, 260), IsEmpty());
         EXPECT_EQ(settings.status, NcTraceStatus::Started);
         EXPECT_TRUE(rig.plant.run_until([&] { return settings.status == NcTraceStatus::Done; }, 2s));
     }},
    {"AMultiAxisConfigurationGoesOnPastWarningsFrom32768",
     [] {
         DriveTraceRig rig;
         rig.boot({.drives = 2});
         rig.configure({{rig.axis(1), kCycles}, {rig.axis(2), kCycles}});
         rig.plant.drive(1).faults.refuse(134, 32768);
         EXPECT_THAT(rig.run(rig.trace(), 304, 260), ElementsAre(ErrorRecord{32768, 0, 134}));
         EXPECT_THAT(rig.finish(), IsEmpty());
         EXPECT_EQ(rig.plant.drive(1).channel().trace.status(), sim::DriveTrace::Status::Finished);
         EXPECT_EQ(rig.plant.drive(2).channel().trace.status(), sim::DriveTrace::Status::Finished);
     }},
    // A multi-axis trace asks its drives for their status every 5 x (100000 / 1000 + 1) = 505 of the manager's cycles.
    {"AMultiAxisTraceIsPolledEvery500Ms",
     [] {
         DriveTraceRig rig;
         rig.boot({.drives = 1});
         krx::NcTraceConfig& config = rig.configure({{rig.axis(1), kCycles}});
         config.recording_time = 2;
         const sim::ServoDrive& drive = rig.plant.drive(1);
         uint32_t cycle = 0;
         std::vector<uint32_t> polled_in;  // The cycles of class 1, counted from the start's end, that saw a new poll.
         rig.plant.add_program(1, [&] {
             ++cycle;
             if (drive.requests_for(129).size() > polled_in.size()) polled_in.push_back(cycle);
         });
         ASSERT_THAT(rig.run(rig.trace(), 304, 260), IsEmpty());
         cycle = 0;
         ASSERT_TRUE(rig.plant.run_until([&] { return polled_in.size() == 3; }, 2s));
         EXPECT_THAT(polled_in, ElementsAre(506, 1011, 1516));
     }},
    // Only traced channels with a parameter count towards the hundred that a document may hold.
    {"AConfigurationDocumentHoldsAHundredTracedChannels",
     [] {
         DriveTraceRig rig;
         rig.boot({.drives = 2});
         std::string channels =
             "<Channel Traced='False' NcObject='Axis1' ID='7' />"
             "<Channel Traced='True' NcObject='Axis1' ID='0' />";
         for (int i = 0; i < 100; ++i) channels += "<Channel Traced='True' NcObject='Axis2' ID='9' />";
         const auto load = [&](const std::string& more) {
             rig.files().write(kDevice, "cfg.mtc",
                               "<Trace><Configuration Type='PARID' Active='True'><Sampling/><Channels>" + channels +
                                   more + "</Channels></Configuration></Trace>");
             rig.data_object(1, 0, "cfg");
             return rig.run(rig.trace(), 305, 276);
         };
         EXPECT_THAT(load(""), IsEmpty());
         const krx::NcTraceConfig& config = rig.trace()->config;
         EXPECT_TRUE(std::ranges::all_of(config.data_points, [](const krx::NcTraceDataPoint& point) {
             return point.par_id == krx::DrvParId{9} && point.handle != nullptr;
         }));
         EXPECT_THAT(load("<Channel Traced='True' NcObject='Axis2' ID='9' />"), ElementsAre(ErrorRecord{32429, 100}));
         EXPECT_EQ(rig.trace()->data_object.error, 1);
     }},
    // The drive's own trace is asked for its status once its recording has run for 100 ms, and every 100 ms after.
    // The manager counts 100000 / 1000 + 1 = 101 of its cycles of 1 ms between two status polls.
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
         uint32_t cycle = 0;
         std::vector<uint32_t> polled_in;  // The cycles of class 1, counted from the start's end, that saw a new poll.
         rig.plant.add_program(1, [&] {
             ++cycle;
             if (drive.requests_for(129).size() > polled_in.size()) polled_in.push_back(cycle);
         });
         ASSERT_THAT(rig.run(module, 304, 260), IsEmpty());
         cycle = 0;
         ASSERT_TRUE(rig.plant.run_until([&] { return polled_in.size() == 4; }, 1s));
         EXPECT_THAT(polled_in, ElementsAre(102, 203, 304, 405));
         EXPECT_TRUE(rig.plant.run_until([&] { return settings.status == NcTraceStatus::Done; }, 2s));
     }},
};

class TraceLimits : public testing::TestWithParam<Limit> {};

TEST_P(TraceLimits, HoldOnBothSides) {
    GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(, TraceLimits, testing::ValuesIn(kLimits), RowName{});

}  // namespace
}  // namespace test
