// Parameter lists that are pipelined through the I/O image, and the choice of the task that runs them.
#include "sim/peers/io_scheduler.h"
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using krx::NcIfResult;
using sim::wire::Bytes;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsSupersetOf;

// Handed to NcManCtrl, this value brings in the NetCyc task that the log names. With "0", as the
// first test sets it, a list runs without that task and serves as the yardstick.
constexpr const char* kRequested = "0x80000000";
// Looked up as a running task, and also searched for in the expected log texts to decide whether
// that task ought to exist.
constexpr const char* kOwnTask = "Krx10NetCycSIOS";

/// Plain parameters of the simulated drive, which a list writes in turns.
constexpr uint16_t kFirstId = 1716;
// Record `n` uses parameter 1716 + n % 5. Record 7 is thus the second write of 1718, and record 19
// the fourth of 1720, which is what the skip counts of the injected faults rely on.
constexpr uint16_t kIds = 5;

// A plant with one drive, and one parameter list that is sent to it. The order is boot, prepare,
// then run, or start and await_end where something has to happen in mid-list. The results are read
// from three sides: the request tells how the list ended, written() what the drive received, and
// gaps() when the requests were sent. The flags go into the project in the constructor, because
// the boot already depends on them.
class ListRig : public DriveRig {
public:
    explicit ListRig(const char* flags = kRequested) { plant.project.manager().with("NcManCtrl", flags); }
    // The members of this class are destroyed before those of the base. A list that is still under
    // way holds pointers into them, so the plant has to stop here, while they still exist.
    ~ListRig() { plant.power_off(); }

    /// With a drive that answers after four cycles, and whose controller is on.
    void boot(const sim::NetworkDesign& network = {}, bool multiplexed = false) {
        plant.add_network(network);
        sim::StationDesign station = plant.station(1);
        // With an answer after four cycles and a request every 2 ms, several writes are under way
        // at once. A write that waits for the answer before it follows after 5 ms instead, and the
        // expected gaps tell the two apart by that.
        station.drive.cyclic_answer_cycles = 4;
        station.multiplexed = multiplexed;
        plant.add_drive(station);
        plant.boot();
        // The result is not asserted, so that boot() also serves the cases whose drive does not
        // come up.
        if (use_axis(1).switch_on() == NcIfResult::Ok) plant.run_for(100ms);
        // Drops what the start-up asked the drive, so that the tests see the requests made from
        // here on.
        drive().clear_requests();
    }

    sim::ServoDrive& drive() { return plant.drive(1); }

    /// Record `n` writes the value `n + 1`, and has it copied.
    void prepare(size_t count, uint16_t flags = 0) {
        // Both vectors get their full size before an address is taken from them, since resizing
        // could move their elements. For the same reason prepare() may be called again only once
        // the list before it has ended.
        copies.assign(count, 0);
        records.assign(count, {});
        for (size_t index = 0; index < count; ++index) {
            records[index] = {
                .par_id = krx::DrvParId(kFirstId + index % kIds), .copy_to = &copies[index], .copy_length = 4};
            // Four bytes in little-endian order, which matches copy_length and the int32_t that
            // written() reads back.
            krx::store_le<int32_t>(records[index].value.data(), index + 1);
        }
        // The length counts bytes, not records. Assigning a whole new request also clears done,
        // error and aborted of the list before, without which await_end() would return at once. It
        // resets repeat_count as well, so a test sets that after prepare().
        request = {.length = count * sizeof(records[0]),
                   .records = records.data(),
                   .flags = flags,
                   .format = krx::NcRecordFormat::CopiedValue};
    }

    void start() {
        // A failed ASSERT leaves start() but not its caller, which would then wait in await_end()
        // for a list that was not taken.
        ASSERT_EQ(use_axis(1).request(krx::NcSubject::ParList, krx::NcAction::Init, &request), NcIfResult::Ok);
    }
    void await_end() {
        // Three outcomes end the wait, so a test still has to check which one it was.
        plant.await([&] { return request.done || request.error || request.aborted; }, 10s);
    }

    sim::Duration run() {
        // This is the time of the simulation, so the result does not depend on the speed of the
        // machine that runs the test.
        const sim::Duration begin = plant.now();
        start();
        await_end();
        return plant.now() - begin;
    }

    /// The values of the list that have reached the drive, in their order.
    std::vector<int32_t> written() {
        std::vector<int32_t> values;
        for (const auto& each : drive().requests()) {
            // Other requests to the drive, such as the 176 of a halt, are left out.
            if (each.id >= kFirstId && each.id < kFirstId + kIds) values.push_back(each.value<int32_t>());
        }
        return values;
    }

    /// The milliseconds between the list's requests.
    std::vector<uint32_t> gaps() {
        constexpr uint32_t kWriteRequestIdent = 1'001'286;
        std::vector<uint32_t> gaps;
        std::optional<uint32_t> last;
        for (const TraceRecord& each : net_trace()) {
            // The code of these trace records is the parameter's id, so the same range picks out
            // the list's own writes.
            if (each.ident != kWriteRequestIdent || each.code < kFirstId || each.code >= kFirstId + kIds) continue;
            // Microseconds become the nearest millisecond: a distance of 1996 gives (1996 + 500) /
            // 1000 = 2. The first request has none before it, so five records yield four gaps.
            if (last) gaps.push_back((each.time - *last + 500) / 1000);
            last = each.time;
        }
        return gaps;
    }

    std::vector<krx::NcParWideRecord> records;
    std::vector<int32_t> copies;
    // The start passes the address of this object, which points to the records, and these point
    // into the copies. All three have to stay in place while a list runs.
    krx::NcParListRequest request{};
};

// What written() returns when records arrived without loss, repetition or change of order. For 0
// it is empty.
std::vector<int32_t> one_to(int32_t last) {
    std::vector<int32_t> values;
    for (int32_t value = 1; value <= last; ++value) values.push_back(value);
    return values;
}

// For tests that need one plant with the usual flags. Those that go through a table build a
// ListRig of their own for each row, so that no row inherits the state of another.
class Pipeline : public testing::Test, public ListRig {};

TEST(PipelinedList, LeavesTheDriveAsAPlainOneDoesWhicheverTaskRunsIt) {
    // With a manager in task class 1 or 2 the list gets a task of its own. A network cycle of 2000
    // us moves it into the cyclic task of class 2, and an output task class of 1 into a task of
    // class 1, whose name depends on the manager's class.
    const struct {
        const char* flags;
        uint8_t task_class;
        sim::NetworkDesign network;
        std::string log;
    } cases[] = {
        {"0", 1, {}, ""},
        {kRequested, 1, {}, "IF3: NetCyc handled by 'Krx10NetCycSIOS'"},
        {kRequested, 2, {}, "IF3: NetCyc handled by 'Krx10NetCycSIOS'"},
        {kRequested, 2, {.cycle_us = 2000}, "IF3: NetCyc handled by 'Krx10CyclicTC2'"},
        {kRequested,
         1,
         {.output_task_class = 1},
         "IF3: NetCyc handled by 'Krx10CyclicTC1' (output cycle task class: 'Cyclic #1')"},
        {kRequested,
         2,
         {.output_task_class = 1},
         "IF3: NetCyc handled by 'Krx10McCycTC1' (output cycle task class: 'Cyclic #1')"},
    };
    // Filled by the first row, which runs without the I/O image. That row has to stay in front, as
    // the others compare against it.
    sim::ParameterStore::Values plain;
    for (const auto& [flags, task_class, network, log] : cases) {
        SCOPED_TRACE(log);
        ListRig rig(flags);
        // The constructor leaves the plant unbooted, so the configuration can still be changed
        // here.
        rig.plant.project.configuration.task_class = task_class;
        rig.boot(network);
        rig.prepare(300);  // The counter wraps.
        const sim::Duration time = rig.run();

        EXPECT_EQ(rig.request.done, 1);
        EXPECT_EQ(rig.request.transferred, 300U);
        EXPECT_EQ(rig.written(), one_to(300));
        EXPECT_EQ(rig.copies, one_to(300));
        EXPECT_THAT(errors_of(rig.axis(1)), IsEmpty());

        // Comparing the whole parameter store, not just the five written ids, also shows a stray
        // write to some other parameter.
        auto values = rig.drive().parameters().values();
        std::erase_if(values, [](const auto& each) { return each.first.first == 1179; });  // Follows from the cycle.
        if (log.empty()) {
            plain = values;
            continue;
        }
        EXPECT_EQ(values, plain);
        EXPECT_THAT(rig.log_texts(), Contains(log));
        // The own task exists exactly where the log names it. In the other rows an existing cyclic
        // task does the work.
        EXPECT_EQ(rig.plant.task(kOwnTask).has_value(), log.find(kOwnTask) != std::string::npos);
        // Two network cycles for each record and ten for the end: at 2000 us that is 610 cycles,
        // or 1.22 s. A list that waited for the answer to each write would need about five cycles
        // for each and miss this limit.
        EXPECT_LT(time, std::chrono::microseconds(network.cycle_us) * (2 * 300 + 10));
    }
}

TEST(PipelinedList, IsPacedByTheDeploymentAndTheDrivesFrames) {
    // The flags set the pace as long as the drive's frames come often enough. "0x81000000" gives 1
    // ms in an unmultiplexed network, but 4 ms where the drive has its turn in one cycle out of
    // four.
    const struct {
        const char* flags;
        uint32_t prescale;
        uint32_t gap;
    } cases[] = {{kRequested, 1, 2}, {"0x81000000", 1, 1}, {"0x83000000", 1, 3}, {"0x81000000", 4, 4}};
    for (const auto& [flags, prescale, gap] : cases) {
        ListRig rig(flags);
        rig.boot({.mux_prescale = prescale}, prescale > 1);
        rig.prepare(5);
        rig.run();
        EXPECT_EQ(rig.written(), one_to(5));
        EXPECT_EQ(rig.gaps(), std::vector<uint32_t>(4, gap)) << flags;
    }
}

// Flag 0x4000 holds back the last record alone, whatever the repeat count says. Flag 0x8000 holds
// back as many as repeat_count: 2 gives two long gaps at the end, and 9, more than the list has,
// makes the whole list wait. A long gap is the four cycles of the answer and one more.
TEST(PipelinedList, SendsItsTailOnlyAfterEachAnswer) {
    const struct {
        uint16_t flags;
        uint16_t repeat_count;
        std::vector<uint32_t> gaps;
    } cases[] = {
        {0x4000, 9, {2, 2, 2, 5}},
        {0x8000, 2, {2, 2, 5, 5}},
        {0xC000, 0, {2, 2, 2, 5}},
        {0x8000, 9, {5, 5, 5, 5}},
    };
    for (const auto& [flags, repeat_count, gaps] : cases) {
        ListRig rig;
        rig.boot();
        rig.prepare(5, flags);
        // Has to follow prepare(), which replaces the whole request.
        rig.request.repeat_count = repeat_count;
        rig.run();
        EXPECT_EQ(rig.written(), one_to(5));
        EXPECT_EQ(rig.gaps(), gaps) << flags;
    }
}

TEST(PipelinedList, EndsAtItsFirstFailureAndCountsTheRecordsBeforeIt) {
    using Cause = std::function<void(ListRig&)>;
    // Adds to byte 11 of the answer, where the telegram counter lies. Both lambdas capture by
    // value, because the fault strikes after the cause has returned.
    const auto shift_counter = [](int by) -> Cause {
        return [=](ListRig& rig) {
            rig.drive().faults.corrupt(1718, [=](Bytes& answer) { answer[11] += by; }, {.skip = 1});
        };
    };
    // The skip of 1 hits the second write of 1718, which is record 7, so seven records count as
    // transferred. An answer lost in mid-list and one with a wrong counter both end in 32252.
    // Where the first or the last answer is lost, the list ends in 32251 instead.
    const struct {
        Cause cause;
        ErrorRecord error;
        uint32_t transferred;
    } cases[] = {
        {[](ListRig& rig) { rig.drive().faults.refuse(1718, 1234, 5, {.skip = 1}); }, {1234, 5, 1718}, 7},
        {[](ListRig& rig) { rig.records[7].par_id = krx::DrvParId{0x8400}; }, {32191, 7, 0x8400}, 7},
        {[](ListRig& rig) { rig.drive().faults.drop_answer(1718, {.skip = 1}); }, {32252, 0, 1718}, 7},
        {shift_counter(3), {32252, 0, 1718}, 7},
        {[](ListRig& rig) { rig.drive().faults.drop_answer(1716); }, {32251, 16'000, 1716}, 0},
        {[](ListRig& rig) { rig.drive().faults.drop_answer(1720, {.skip = 3}); }, {32251, 16'000, 1720}, 19},
    };
    for (const auto& [cause, error, transferred] : cases) {
        SCOPED_TRACE(error.number);
        ListRig rig;
        rig.boot();
        rig.prepare(20);
        // Comes after prepare(), which would overwrite the record that one of the causes spoils.
        cause(rig);
        rig.run();
        EXPECT_EQ(rig.request.error, 1);
        EXPECT_EQ(rig.request.transferred, transferred);
        EXPECT_THAT(error_records_of(rig.axis(1)), ElementsAre(error));
        // Records behind the failing one may already be under way when the failure shows, so the
        // drive may have received a few more than are counted, but no more than ten.
        EXPECT_LE(rig.written().size(), transferred + 10);

        // The second list shows that the failure left nothing behind in the pipeline. The injected
        // fault is used up by now, and prepare() has restored the record that a cause changed.
        rig.prepare(20);
        rig.run();
        EXPECT_EQ(rig.request.done, 1);
    }
}

TEST_F(Pipeline, AMovementThatFailsGivesTheAxisItsMovementBack) {
    boot();
    // The drive reports a movement of its own, which the list's identification words would go on hiding.
    drive().channel().forced_status = 1U << 11;
    plant.run_for(5ms);
    // The precondition of the test: without a reported movement there would be nothing to give
    // back at the end.
    ASSERT_EQ(axis(1).move.kind, krx::NcMoveKind::Reported);
    // Flag 0x4000 turns the list into a movement of the axis, as the kind checked right after the
    // start shows.
    prepare(20, 0x4000);
    drive().faults.refuse(1718, 1234, 5, {.skip = 1});
    start();
    EXPECT_EQ(axis(1).move.kind, krx::NcMoveKind::ParameterList);
    await_end();

    EXPECT_EQ(request.error, 1);
    EXPECT_THAT(error_records_of(axis(1)), ElementsAre(ErrorRecord{1234, 5, 1718}));
    // Leaves the drive's own report a few cycles to show up in the axis again.
    plant.run_for(10ms);
    EXPECT_EQ(axis(1).move, (krx::NcMoveIdentification{krx::NcMoveKind::Reported, 0}));

    // The next list runs as usual.
    drive().channel().forced_status = 0;
    prepare(20, 0x4000);
    run();
    EXPECT_EQ(request.done, 1);
}

TEST_F(Pipeline, IgnoresAnAnswerThatComesAgain) {
    boot();
    prepare(20);
    start();
    // At 2 ms a record, 20 records take about 40 ms, so the list is in its middle here.
    plant.run_for(15ms);
    // Between two answers, the frame shows the one before the last again.
    const uint8_t counter = drive_record(1).channels[0].cyclic.input.telegram.counter;
    // Once the counter has moved on, the saved one belongs to the answer before the last.
    plant.await([&] { return drive_record(1).channels[0].cyclic.input.telegram.counter != counter; });
    // While the drive is unplugged it does not overwrite the input, so the old counter put into
    // byte 11 stays there for the one cycle that follows. A single cycle is too short for the
    // drive to be taken as lost.
    drive().unplug();
    plant.network().station(1).input[11] = counter;
    plant.run_cycles(1, 1);
    drive().plug_in();

    await_end();
    EXPECT_EQ(request.done, 1);
    EXPECT_THAT(errors_of(axis(1)), IsEmpty());
}

TEST_F(Pipeline, YieldsToAHaltAndGoesOnUnlessItMoves) {
    boot();
    // Fifty records take about 100 ms, so the halt after 20 ms falls into the list, and its
    // request 176 has to reach the drive within 10 ms, long before the list could have ended. The
    // requests are cleared first, lest the second round find the 176 of the first.
    const auto halt_in_mid_list = [&](uint16_t flags) {
        drive().clear_requests();
        prepare(50, flags);
        start();
        plant.run_for(20ms);
        ASSERT_EQ(use_axis(1).halt(), NcIfResult::Ok);
        plant.run_for(10ms);
        EXPECT_THAT(drive().requested_ids(), Contains(176));
        await_end();
        // A write sent after the end would arrive in this time and upset the checks on written()
        // and on the last request.
        plant.run_for(20ms);
    };
    halt_in_mid_list(0);
    EXPECT_EQ(request.done, 1);
    EXPECT_EQ(written(), one_to(50));

    // With this flag the list is itself a movement, so the halt ends it instead of slipping in
    // between its writes.
    halt_in_mid_list(0x4000);
    EXPECT_EQ(request.aborted, 1);
    // The count has to agree exactly with what the drive received, with no record beyond it.
    EXPECT_EQ(written(), one_to(request.transferred));
    EXPECT_EQ(drive().requested_ids().back(), 176);
    EXPECT_THAT(errors_of(axis(1)), IsEmpty());
}

TEST_F(Pipeline, IsForgottenWhenTheDriveIsStartedAgain) {
    boot();
    prepare(200);
    start();
    plant.run_for(20ms);
    ASSERT_EQ(use_axis(1).action(krx::NcSubject::Network, krx::NcAction::ResetAndInit), NcIfResult::Ok);
    plant.await([&] { return axis(1).network.initialised != 0; });
    plant.run_for(100ms);
    // About ten records go out in the first 20 ms. Had the list gone on after the restart, the 100
    // ms would have brought about fifty more.
    EXPECT_LE(written().size(), 12U);
    EXPECT_THAT(errors_of(axis(1)), IsEmpty());
}

TEST_F(Pipeline, ItsTaskKeepsUpAllocatesNothingAndEndsWithTheModule) {
    boot();
    prepare(50);
    run();
    const sim::TaskInfo task = plant.task(kOwnTask).value();
    // The priority is relative to that of the first cyclic task, so the test holds whatever that
    // one is.
    EXPECT_EQ(task.priority, TcInfoGetCyclicPriority(TcGetHandle("Cyclic#1")) + 4);
    EXPECT_EQ(task.usage.allocations, 0U);
    EXPECT_EQ(plant.service<sim::IoScheduler>().missed_cycles, 0U);

    plant.manager_module().exit();
    // The exit has to remove both the task and its subscription to the I/O scheduler.
    EXPECT_FALSE(plant.task(kOwnTask));
    EXPECT_EQ(plant.service<sim::IoScheduler>().subscription_count(), 0U);
}

TEST(IoImageMode, FallsBackToThePlainChannel) {
    // The first three rows fall back without a warning. In the fourth, 1000 / 400 = 2.5 rules out
    // the whole interface. In the fifth, 500 divides 1000 but the multiplexed 1500 does not, so
    // just the one module is ruled out.
    const struct {
        const char* flags;
        const char* hidden;
        sim::NetworkDesign network;
        std::vector<ErrorRecord> warnings;
        std::vector<std::string> log;
    } cases[] = {
        {"0xC0000000", nullptr, {}, {}, {}},
        {kRequested, "plGetNodeInfo", {}, {}, {}},
        {kRequested, "imgConsumerAct", {}, {}, {}},
        {kRequested,
         nullptr,
         {.cycle_us = 400},
         {{64014, 1000}},
         {"IF3: No integral ratio between PlkCycle=400 and NetCycCycle=1000",
          "IF3: NetCyc is disabled for this network interface"}},
        {kRequested,
         nullptr,
         {.cycle_us = 500, .mux_prescale = 3},
         {{64015, 1000}},
         {"IF3.ST1: No integral ratio between PlkMuxCycle=1500 (500*3) and NetCycCycle=1000",
          "IF3.ST1: NetCyc is disabled for this module"}},
    };
    for (const auto& [flags, hidden, network, warnings, log] : cases) {
        ListRig rig(flags);
        // Done before the boot, so that the start-up finds the function absent.
        if (hidden != nullptr) rig.plant.symbols().hide(hidden);
        rig.boot(network, network.mux_prescale > 1);
        rig.prepare(5);
        rig.run();
        EXPECT_EQ(rig.written(), one_to(5));
        // The drive gets the same values either way, so this count is what shows that none of them
        // went through the pipeline.
        EXPECT_EQ(rig.drive_record(1).channels[0].pipeline.sent, 0U);
        EXPECT_EQ(error_records_of(rig.axis(1)), warnings);
        EXPECT_THAT(rig.log_texts(), IsSupersetOf(log));
    }
}

TEST(IoImageMode, AFailureStopsTheDrivesThatDependOnIt) {
    // Unlike a function that is absent, one that is there and fails stops the drive:
    // plGetNodeInfo, hidden in the test above, leads to the plain channel, but failing here it
    // ends in 32223. The last row injects no fault and fails by its configuration alone.
    const struct {
        const char* failing;
        int8_t output_task_class;
        uint16_t number;
        std::vector<std::string> log;
    } cases[] = {
        {"RtkCreateSemaphoreEx", 0, 32496, {"Create Krx10SiosStartSema", "Krx10NetCycSIOS: Install error"}},
        {"imgConsumerAlloc", 0, 32496, {"ImgConsumerAlloc returned NULL"}},
        {"siosSubscribeNotification", 0, 32496, {"SiosSubscribeNotification error"}},
        {"siosActivateNotification", 0, 32496, {"SiosActivateNotification error"}},
        {"plGetNodeInfo", 0, 32223, {"Krx10NetCycSIOS: Install OK", "IF3.ST1", "plGetNodeInfo Error (see info)"}},
        {nullptr, 2, 32253, {"IF3: Output cycle task class (Cyclic #2) > NC manager task class (Cyclic #1)"}},
    };
    for (const auto& [failing, output_task_class, number, log] : cases) {
        ListRig rig;
        // Fails from the first call on and for good, so that a repeated attempt cannot succeed.
        if (failing != nullptr) rig.plant.faults().fail(failing, 1, sim::Faults::kAlways);
        rig.boot({.output_task_class = output_task_class});
        EXPECT_THAT(errors_of(rig.axis(1)), ElementsAre(number));
        EXPECT_EQ(rig.axis(1).network.initialised, 0);
        EXPECT_THAT(rig.log_texts(), IsSupersetOf(log));
    }
}

}  // namespace
}  // namespace test
