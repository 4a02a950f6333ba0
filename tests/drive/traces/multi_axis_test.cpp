// Starting, triggering and stopping the drives of a multi-axis trace.
#include "tests/drive/traces/drive_trace_rig.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using Status = sim::DriveTrace::Status;

class MultiAxisTrace : public DriveTraceTest {
protected:
    sim::DriveTrace& in_drive(uint8_t node) { return plant.drive(node).channel().trace; }
    int status() { return static_cast<int>(trace()->config.status); }

    /// A trace over drives 1 and 2 that waits for drive 1's plain parameter to pass 5.
    void start_waiting(uint16_t action = 260) {
        // Nothing here changes the plain parameter, so the trace goes on waiting until the test
        // sets it or stops the trace. With action 601 it would also save its data at the end.
        configure({{axis(1), kCycles}, {axis(2), kCycles}});
        trigger_on({axis(1), kPlain}, 40, 5);
        ASSERT_THAT(run(trace(), 304, action), IsEmpty());
        plant.run_for(50ms);
    }
};

// The virtual axis is recorded by drive 1, so parameter 12 becomes that drive's second entry. The
// point with parameter 0 is dropped and leaves no gap: 22 follows 21 directly in drive 2.
TEST_F(MultiAxisTrace, ConfiguresAndStartsEachChannel) {
    boot({.drives = 2, .virtual_axes = true});
    krx::NcTraceConfig& config =
        configure({{axis(1), 11}, {axis(2), 21}, {axis(2), 0}, {virtual_axis(1), 12}, {axis(2), 22}});
    config.delay = -0.004F;
    config.network_trigger_delay = -0.002F;
    trigger_on({axis(1), kPlain}, 44, 2.5F, 0.5F);

    EXPECT_THAT(run(trace(), 304, 260), IsEmpty());
    // Each 140 selects an entry and the 135 after it sets the parameter, with a 0 closing a list
    // that is not full. The trigger goes to drive 1 alone, and drive 2 gets zeros. A negative
    // network delay is added to the delay of the drive without the trigger: -0.004 + -0.002 =
    // -0.006.
    EXPECT_EQ(take_writes(1),
              "137/2=261 140/2=0 135/2=11 140/2=1 135/2=12 140/2=2 135/2=0 131/2=25 132/1=44 133/4=2.5 134/4=0.5 "
              "141/4=0.02 142/4=0.001 143/4=-0.004 1062 137/2=280");
    EXPECT_EQ(take_writes(2),
              "137/2=261 140/2=0 135/2=21 140/2=1 135/2=22 140/2=2 135/2=0 131/2=0 132/1=0 133/4=0 134/4=0 "
              "141/4=0.02 142/4=0.001 143/4=-0.006 1062 137/2=289");
    EXPECT_EQ(status(), 20);
    EXPECT_EQ(static_cast<int>(drive_module(2).trace.status), 20);
}

TEST_F(MultiAxisTrace, OneTriggerStartsAllDrives) {
    boot({.drives = 2});
    for (const float network_delay : {0.0F, 0.01F}) {  // The second run also needs the bits of the first gone.
        // The run before left 6 here, which is above the threshold and would trigger at once.
        plant.drive(1).parameters().set<int32_t>(kPlain, 0);
        configure({{axis(1), kPlain}, {axis(2), kCycles}}).network_trigger_delay = network_delay;
        trigger_on({axis(1), kPlain}, 40, 5);
        ASSERT_THAT(run(trace(), 304, 260), IsEmpty());
        // With a positive network delay drive 1 gets the same start as drive 2, so both begin
        // together. Without one it begins on its own trigger, and drive 2 follows a little later.
        // The positive delay itself does not appear in 143.
        EXPECT_THAT(take_writes(1), EndsWith(network_delay > 0 ? "143/4=0 1062 137/2=289" : "143/4=0 1062 137/2=280"));
        EXPECT_THAT(take_writes(2), EndsWith("143/4=0 1062 137/2=289"));

        // Longer than the 505 cycles of 1 ms between two status polls, so the trace has seen that
        // its drives are waiting and shows status 2.
        plant.run_for(600ms);
        EXPECT_EQ(in_drive(1).status(), Status::AwaitingTrigger);
        EXPECT_EQ(in_drive(2).status(), Status::AwaitingTrigger);
        EXPECT_EQ(status(), 2);

        plant.drive(1).parameters().set<int32_t>(kPlain, 6);
        EXPECT_THAT(finish(), IsEmpty());
        ASSERT_EQ(in_drive(2).samples().size(), 20U);
        // The difference is unsigned, so a drive 2 that began before drive 1 would give a huge lag
        // and fail the limit of 4000 as well.
        const uint32_t lag = in_drive(2).samples().at(0).time_us - in_drive(1).samples().at(0).time_us;
        EXPECT_EQ(lag == 0, network_delay > 0) << lag;
        EXPECT_LE(lag, 4000U);
        EXPECT_EQ(status(), 1);
        EXPECT_TRUE(channels_free());
    }
}

TEST_F(MultiAxisTrace, RecordsAHundredParametersOnRealAndVirtualDrives) {
    plant.add_simulated_drive(7);
    boot({.drives = 3, .channels = 3});
    std::vector<Point> points;
    for (uint16_t i = 0; i < 100; ++i) {
        // Spreads the points over ten channels with ten parameters each: nine on the three real
        // drives, the tenth on drive 7. For example, i = 14 gives channel 4, which is axis(2, 2)
        // with parameter 1814.
        const uint8_t channel = i % 10;
        points.push_back({channel == 9 ? axis(7) : axis(1 + channel / 3, 1 + channel % 3), uint16_t(1800 + i)});
    }
    configure(points);
    data_object(0, 0, "all");

    EXPECT_THAT(record_and_save(), IsEmpty());
    // The tenth entry of the first channel comes from i = 90. The list is full, so no closing 0
    // follows it.
    EXPECT_THAT(take_writes(1), HasSubstr("140/2=9 135/2=1890 131/2=0"));
    const sim::Blob data = plant.modules().section("all");
    // Each of the ten blocks has 60 bytes and then 20 samples of ten 4-byte values, 860 bytes in
    // all. With the 528 bytes in front that makes 9128, and the last block is that of drive 7.
    ASSERT_EQ(data.size(), 48U * 11 + 10 * (60 + 20 * 40));
    EXPECT_EQ(sim::Blob(data.end() - 860, data.end()), plant.simulated_drive(7).channel().trace.block());
}

TEST_F(MultiAxisTrace, RefusesABadConfigurationAndLeavesEveryChannelFree) {
    boot({.drives = 2});
    krx::NcAxisStruct stray{};
    // Points four bytes into a real object, so the address lies in the object's memory without
    // being the start of one.
    stray.header.object = reinterpret_cast<krx::NcObj*>(reinterpret_cast<char*>(axis(1).header.object) + 4);
    auto& not_a_drives = reinterpret_cast<krx::NcAxisStruct&>(*trace());
    const Point good{axis(1), kCycles};

    // For data points the second number is the index of the first bad one. A stray object is
    // refused even with parameter 0, and the eleventh parameter of one channel is refused at index
    // 10, whether or not the trigger is on the same channel.
    const struct {
        std::vector<Point> points;
        Point trigger;
        ErrorRecord error;
    } cases[] = {
        {{}, good, {32260}},
        {{{axis(1), 0}}, {axis(1), 0}, {32260}},
        {{good}, {stray, 1}, {32261}},
        {{good, {stray, 0}}, {axis(2), 1}, {32262, 1}},
        {{good, good, {not_a_drives, 1}}, good, {32262, 2}},
        {{good}, {axis(1, 2), 1}, {32263}},
        {{good, {axis(2, 3), 1}}, {axis(2), 1}, {32264, 1}},
        {std::vector<Point>(11, good), {axis(2), 1}, {32269, 10}},
        {std::vector<Point>(11, good), good, {32269, 10}},
    };
    for (const auto& each : cases) {
        configure(each.points);
        trigger_on(each.trigger, 20);
        EXPECT_THAT(record_and_save(), ElementsAre(each.error));
        EXPECT_TRUE(channels_free()) << each.error;
        EXPECT_EQ(status(), 0);
        EXPECT_EQ(trace()->data_object.error, 1);
    }
    // Every refusal came before the first write, so neither drive has been touched.
    EXPECT_EQ(take_writes(1) + take_writes(2), "");
}

TEST_F(MultiAxisTrace, LeavesAChannelThatIsInUseAlone) {
    boot({.drives = 2});
    krx::NcObj& module = *drive_module(2).header.object;
    // With trigger_node 2 both the trigger and the second data point are on the occupied channel,
    // and the trigger's error is the one reported. With 1 it is the data point's, with its index.
    const auto start = [&](uint8_t trigger_node) {
        configure({{axis(1), kCycles}, {axis(2), kCycles}});
        trigger_on({axis(trigger_node), kPlain}, 20);
        return run(trace(), 304, 260);
    };

    module.module().trace.status = krx::NcTraceStatus{2};
    EXPECT_THAT(start(2), ElementsAre(ErrorRecord{32265}));
    EXPECT_THAT(start(1), ElementsAre(ErrorRecord{32266, 1}));
    EXPECT_EQ(module.module().trace.status, krx::NcTraceStatus{2});

    module.module().trace.status = krx::NcTraceStatus::Done;
    module.command.busy = 1;
    EXPECT_THAT(start(2), ElementsAre(ErrorRecord{32267}));
    EXPECT_THAT(start(1), ElementsAre(ErrorRecord{32268, 1}));
    // Still 1, so the refused starts did not release a claim that was not theirs. Setting it to 0
    // here lets the next check show that drive 1 was released too.
    EXPECT_EQ(module.command.busy.exchange(0), 1);
    EXPECT_TRUE(channels_free());
}

TEST_F(MultiAxisTrace, StopsTheDrivesThatStartedBeforeOneRefused) {
    boot({.drives = 4});
    configure({{axis(1), kCycles}, {axis(2), kCycles}, {axis(3), kCycles}, {axis(4), kCycles}});
    data_object(0, 0, "result");
    ASSERT_THAT(run(trace(), 304, 260), IsEmpty());  // Leaves an older recording in the drives.
    ASSERT_THAT(finish(), IsEmpty());

    // Parameter 137 is written twice to each drive, first before the settings and then to start
    // it. Skipping one write lets drive 3 take its settings and refuse the start.
    plant.drive(3).faults.refuse(137, 109, 7, {.skip = 1});
    // Issued directly, because run() would wait for the end of the command and take the errors,
    // and the state in between could not be checked.
    ASSERT_EQ(trace().action(krx::NcSubject{304}, krx::NcAction{601}), krx::NcIfResult::Ok);
    plant.await([&] { return !errors_of(*trace()).empty(); });
    // Drive 2 has started and stays claimed until it has been stopped. Drive 3, which refused, and
    // drive 4, which was still to come, are already free.
    EXPECT_EQ(in_drive(2).status(), Status::AwaitingStart);
    EXPECT_EQ(drive_module(2).header.object->command.busy, 1);
    EXPECT_EQ(drive_module(3).header.object->command.busy, 0);
    EXPECT_EQ(drive_module(4).header.object->command.busy, 0);

    EXPECT_THAT(finish(), ElementsAre(ErrorRecord{109, 7, 137}));
    EXPECT_FALSE(in_drive(1).active() || in_drive(2).active());
    EXPECT_TRUE(channels_free());
    EXPECT_EQ(trace()->data_object.error, 1);
    EXPECT_EQ(plant.modules().find("result"), nullptr);
}

TEST_F(MultiAxisTrace, AWarningLetsTheConfigurationGoOnAndAnErrorEndsIt) {
    boot({.drives = 2});
    configure({{axis(1), kCycles}, {axis(2), kCycles}});
    plant.drive(1).faults.refuse(134, 40000);
    EXPECT_THAT(run(trace(), 304, 260), ElementsAre(ErrorRecord{40000, 0, 134}));
    EXPECT_THAT(finish(), IsEmpty());
    EXPECT_EQ(in_drive(1).status(), Status::Finished);

    // Empties the list, so that the check below shows just the second run: after the error in
    // drive 1, drive 2 is not written to at all.
    take_writes(2);
    plant.drive(1).faults.refuse(134, 32767);
    EXPECT_THAT(run(trace(), 304, 260), ElementsAre(ErrorRecord{32767, 0, 134}));
    EXPECT_EQ(take_writes(2), "");
    EXPECT_TRUE(channels_free());
}

TEST_F(MultiAxisTrace, WhileItRunsOnlyAStopIsTaken) {
    boot({.drives = 2});
    data_object(0, 0, "result");
    start_waiting(601);
    EXPECT_THAT(run(trace(), 304, 260), ElementsAre(ErrorRecord{32049}));
    EXPECT_THAT(run(trace(), 305, 276), ElementsAre(ErrorRecord{32049}));
    EXPECT_THAT(run(trace(), 304, 341), ElementsAre(ErrorRecord{32049}));
    // The trace has claimed the drive's channel, so the module's own start is turned down by the
    // call itself and leaves no error record.
    EXPECT_EQ(library().drive_module({.node = 2})->action(krx::NcSubject{304}, krx::NcAction{260}),
              krx::NcIfResult::Busy);

    // A stop is not an error, but it also cancels the saving that 601 asked for.
    EXPECT_THAT(run(trace(), 304, 261), IsEmpty());
    EXPECT_THAT(finish(), IsEmpty());
    EXPECT_FALSE(in_drive(1).active() || in_drive(2).active());
    EXPECT_TRUE(channels_free());
    EXPECT_EQ(plant.modules().find("result"), nullptr);

    take_writes(1);
    // With nothing running, a stop is accepted and sends nothing to the drives.
    EXPECT_THAT(run(trace(), 304, 261), IsEmpty());
    EXPECT_EQ(take_writes(1), "");
}

TEST_F(MultiAxisTrace, ALostDriveEndsTheTraceAndComesBack) {
    boot({.drives = 2});
    use_axis(2);
    start_waiting();
    plant.drive(2).unplug();
    const std::vector<ErrorRecord> errors = finish();
    ASSERT_FALSE(errors.empty());
    // The loss shows up in the status poll, which reads 129. Drive 1 can still be reached and has
    // to be stopped.
    EXPECT_EQ(errors[0].par_id, 129);
    EXPECT_FALSE(in_drive(1).active());

    plant.drive(2).plug_in();
    // The drive has to be initialised again before a new trace can use it.
    ASSERT_TRUE(plant.run_until([&] { return axis(2).network.initialised != 0; }, 20s));
    configure({{axis(1), kCycles}, {axis(2), kCycles}});
    data_object(0, 0, "result");
    EXPECT_THAT(record_and_save(), IsEmpty());
}

TEST_F(MultiAxisTrace, GivesWayToARestartOfOneOfItsDrives) {
    boot({.drives = 2});
    start_waiting();
    ASSERT_EQ(use_axis(2).action(krx::NcSubject::Network, krx::NcAction::Init), krx::NcIfResult::Ok);
    // Much shorter than the interval between two polls, so the trace still holds the drive.
    plant.run_for(100ms);
    EXPECT_EQ(axis(2).network.initialised, 0);  // The restart waits until the next poll has seen it.
    EXPECT_THAT(finish(), IsEmpty());
    EXPECT_FALSE(in_drive(1).active());
    ASSERT_TRUE(plant.run_until([&] { return axis(2).network.initialised != 0; }, 20s));
    EXPECT_TRUE(channels_free());
}

TEST_F(MultiAxisTrace, ReportsAStartThatTheIdleTaskNeverGot) {
    boot({.drives = 1});
    configure({{axis(1), kCycles}});
    plant.faults().fail("RtkWriteFifo");
    EXPECT_THAT(run(trace(), 304, 260), ElementsAre(testing::Field(&ErrorRecord::number, 32508)));
    EXPECT_EQ(status(), 0);
    // The failed start has to give back its channel and status, or this second one would be
    // refused.
    EXPECT_THAT(run(trace(), 304, 260), IsEmpty());
}

}  // namespace
}  // namespace test
