// One drive's own trace, run through its drive-module object.
#include "sim/kernel/service.h"
#include "tests/drive/traces/drive_trace_rig.h"

namespace test {
namespace {

using sim::wire::Bytes;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using State = krx::NcTraceBuffer::State;

/// The manager looks at a lost drive again in this cycle after the one that shows the loss. Waiting for as many cycle
/// starts from within the cycle that shows it leaves the look to the next one.
constexpr uint32_t kCyclesBeforeTheLook = 506;

struct Loss {
    const char* name;
    void (sim::ServoDrive::*lose)();
    void (sim::ServoDrive::*bring_back)();
};

class SingleDriveTrace : public DriveTraceTest {
protected:
    static constexpr uint8_t kGuard = 0xEE;
    static constexpr size_t kGuardSize = 300;

    ~SingleDriveTrace() override { plant.power_off(); }

    void SetUp() override {
        boot({.drives = 1});
        settings().par_ids[0] = krx::DrvParId{kCycles};
        settings().sampling_time = 0.001F;
    }

    motion::DriveModule module() { return library().drive_module({.node = 1}).value(); }
    krx::NcDriveTrace& settings() { return drive_module(1).trace; }
    sim::DriveTrace& in_drive() { return plant.drive(1).channel().trace; }

    void record(size_t rows) {
        settings().recording_time = 0.001F * static_cast<float>(rows);
        ASSERT_THAT(run(module(), 304, 260), IsEmpty());
        plant.await([&] { return settings().status == krx::NcTraceStatus::Done; });
    }

    /// Starts a recording of 3 s and loses the drive, until the manager shows the loss.
    void record_through_loss(void (sim::ServoDrive::*lose)()) {
        settings().recording_time = 3;
        ASSERT_THAT(run(module(), 304, 260), IsEmpty());
        plant.run_for(50ms);
        ASSERT_TRUE(krx::is_recording(settings().status));
        (plant.drive(1).*lose)();
        ASSERT_TRUE(plant.run_until([&] { return drive_module(1).network.initialised == 0; }, 100ms));
    }

    void provide_buffers(uint16_t size) {
        upload = {.buffer_size = size};
        for (size_t i = 0; i < 2; ++i) {
            memory[i].assign(size + kGuardSize, kGuard);
            buffers.buffers[i] = reinterpret_cast<krx::NcTraceBuffer*>(memory[i].data());
        }
        settings().upload = &upload;
        module()->work.trace_buffers = &buffers;
    }

    /// Empties the buffers in turn until the last, or one that has failed. Notes each one's length.
    Bytes fetch() {
        Bytes data;
        lengths.clear();
        for (size_t i = 0;; i ^= 1) {
            krx::NcTraceBuffer& buffer = *buffers.buffers[i];
            plant.await([&] { return buffer.state != State::Empty || buffer.status != 0; });
            if (buffer.status != 0) return data;
            lengths.push_back(buffer.length);
            data.insert(data.end(), memory[i].begin() + 4, memory[i].begin() + 4 + buffer.length);
            if (std::exchange(buffer.state, State::Empty) == State::Last) return data;
        }
    }

    void expect_guards_intact() {
        for (const Bytes& each : memory) EXPECT_THAT(std::span(each).last(kGuardSize), Each(kGuard));
    }

    krx::NcTraceUploadRecord upload{};
    krx::NcTraceDoubleBuffer buffers{};
    std::array<Bytes, 2> memory;
    std::vector<int> lengths;
};

TEST_F(SingleDriveTrace, SendsParametersAndMemoryCells) {
    krx::NcDriveTrace& trace = settings();
    trace.par_ids[3] = trace.par_ids[5] = krx::DrvParId{kPlain};
    trace.addresses[3] = {.data_type = 8, .address = 4096};
    trace.addresses[5] = {.data_type = 8};
    trace.trigger = {
        .par_id = krx::DrvParId{92}, .condition = krx::NcTriggerCondition{54}, .threshold = 3, .window = 1};
    trace.recording_time = 2;
    trace.delay = -0.5F;
    const std::string timing = " 132/1=54 133/4=3 134/4=1 142/4=0.001 143/4=-0.5 141/4=2 1062 137/2=260";
    const auto start_and_stop = [&] {
        EXPECT_THAT(run(module(), 304, 260), IsEmpty());
        std::string writes = take_writes(1);
        EXPECT_THAT(run(module(), 304, 261), IsEmpty());
        EXPECT_EQ(take_writes(1), "137/2=261");
        plant.await([&] { return !is_recording(trace.status); });
        return writes;
    };

    EXPECT_EQ(start_and_stop(),
              "140/2=0 135/2=1704 140/2=1 136/1=8 451/4=4096 140/2=2 135/2=25 140/2=3 135/2=0 131/2=92" + timing);

    trace.par_ids = {};
    trace.addresses = {};
    EXPECT_EQ(start_and_stop(), "140/2=0 135/2=0 131/2=92" + timing);

    trace.addresses.fill({.data_type = 4, .address = 16});
    trace.trigger_address = {.data_type = 7, .address = 32};
    EXPECT_THAT(start_and_stop(), testing::EndsWith("140/2=9 136/1=4 451/4=16 136/1=7 458/4=32" + timing));
}

TEST_F(SingleDriveTrace, PollsTheStatusUntilTheEnd) {
    settings().recording_time = 0.35F;
    ASSERT_THAT(run(module(), 304, 260), IsEmpty());
    EXPECT_EQ(static_cast<int>(settings().status), 20);
    plant.run_for(150ms);
    EXPECT_EQ(static_cast<int>(settings().status), 3);
    EXPECT_THAT(run(module(), 304, 260), ElementsAre(ErrorRecord{32049}));

    plant.run_for(2s);
    EXPECT_EQ(static_cast<int>(settings().status), 1);
    EXPECT_EQ(plant.drive(1).requests_for(129).size(), 4U);

    plant.drive(1).faults.refuse(141, 106, 5);
    EXPECT_THAT(run(module(), 304, 260), ElementsAre(ErrorRecord{106, 5, 141}));
    EXPECT_EQ(static_cast<int>(settings().status), 0);
    EXPECT_FALSE(in_drive().active());
}

// After a loss the manager looks at the drive again in the 506th cycle (of 1 ms) after the one that shows the loss. A
// drive that answers then has kept running, and so has its trace, which ends as the drive finishes it: the application
// reads the drive's status and its data, and no error.
TEST_F(SingleDriveTrace, OutlastsAShortLossOfItsDriveAndEndsByTheDrivesResult) {
    record_through_loss(&sim::ServoDrive::unplug);
    plant.run_cycles(1, kCyclesBeforeTheLook);
    plant.drive(1).plug_in();
    ASSERT_TRUE(plant.run_until([&] { return drive_module(1).network.initialised != 0; }, 2s));
    ASSERT_TRUE(plant.run_until([&] { return !krx::is_recording(settings().status); }, 4s));
    EXPECT_EQ(static_cast<int>(settings().status), 1);
    EXPECT_THAT(error_records_of(*module()), IsEmpty());

    provide_buffers(16000);
    ASSERT_THAT(run(module(), 304, 338), IsEmpty());
    EXPECT_EQ(fetch(), in_drive().block());
    EXPECT_EQ(uint32_t{upload.total_length}, in_drive().block().size());
    EXPECT_GT(in_drive().samples().size(), 2900U);
}

// A drive that does not answer that look is given up: its trace ends failed at that cycle, and stays ended when the
// drive comes back and finishes it. The next one records.
class DriveTraceOnALostDrive : public SingleDriveTrace, public testing::WithParamInterface<Loss> {};

TEST_P(DriveTraceOnALostDrive, EndsFailedAtTheFirstLookThatFindsItGoneAndOnce) {
    record_through_loss(GetParam().lose);
    plant.run_cycles(1, kCyclesBeforeTheLook);
    EXPECT_TRUE(krx::is_recording(settings().status));
    plant.run_cycles(1, 1);
    EXPECT_EQ(static_cast<int>(settings().status), 0);
    EXPECT_THAT(error_records_of(*module()), ElementsAre(ErrorRecord{32189}));

    (plant.drive(1).*GetParam().bring_back)();
    ASSERT_TRUE(plant.run_until([&] { return drive_module(1).network.initialised != 0; }, 20s));
    ASSERT_TRUE(plant.run_until([&] { return !in_drive().active(); }, 5s));
    plant.run_for(300ms);
    EXPECT_EQ(static_cast<int>(settings().status), 0);
    EXPECT_THAT(module().take_errors(), testing::SizeIs(1));
    record(5);
    EXPECT_THAT(error_records_of(*module()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Loss, DriveTraceOnALostDrive,
                         testing::Values(Loss{"Unplugged", &sim::ServoDrive::unplug, &sim::ServoDrive::plug_in},
                                         Loss{"SwitchedOff", &sim::ServoDrive::power_off, &sim::ServoDrive::power_on}),
                         [](const auto& param) { return std::string(param.param.name); });

// A reset of the drive, asked for or by switching it off and on, makes it forget its trace: the trace has ended failed
// by the time the application is shown the phase of the reset or of the start of the drive's system, and once.
TEST_F(SingleDriveTrace, EndsFailedOnceWhenItsDriveIsReset) {
    const motion::Axis axis = use_axis(1);
    for (const bool asked_for : {true, false}) {
        SCOPED_TRACE(asked_for ? "(403, 832) on the axis" : "switched off and on");
        const krx::NetPhase shown = asked_for ? krx::NetPhase::ChangingToBootLoader : krx::NetPhase::ChangingToSystem;
        settings().recording_time = 3;
        ASSERT_THAT(run(module(), 304, 260), IsEmpty());
        ASSERT_TRUE(krx::is_recording(settings().status));
        if (asked_for) {
            ASSERT_EQ(axis.action(krx::NcSubject::Network, krx::NcAction::ResetAndInit), krx::NcIfResult::Ok);
        } else {
            plant.drive(1).power_cycle();
        }
        const krx::NcModuleNetwork& network = drive_module(1).network;
        ASSERT_TRUE(plant.run_until([&] { return network.phase == shown; }, 10s));
        EXPECT_EQ(static_cast<int>(settings().status), 0);
        EXPECT_THAT(error_records_of(*module()), ElementsAre(ErrorRecord{32189}));

        ASSERT_TRUE(plant.run_until([&] { return network.initialised != 0; }, 20s));
        plant.run_for(3s);
        EXPECT_EQ(static_cast<int>(settings().status), 0);
        EXPECT_THAT(module().take_errors(), testing::SizeIs(1));
        axis.take_errors();
    }
    record(5);
}

// The idle task reads a polled status without the lock and shows it under the lock. A task above it holds it in that
// gap, after the drive's answer to the first poll and before the status that the start showed (20) has been replaced,
// while the drive is lost for a moment. However the manager takes the loss, the trace ends once: it never shows
// recording again after it has shown its end, and not after the drive has finished it.
TEST_F(SingleDriveTrace, AStatusAnsweredJustBeforeALossEndsTheTraceOnce) {
    const krx::NcObj& object = *module().handle()->object;
    const krx::NcMod& record = drive_record(1);
    bool stop = false;
    bool seen = false;  // The idle task has been held in the gap once.
    const RtkIdent holder = plant.spawn("holder", 20, [&] {
        bool asked = false;
        while (!stop) {
            const bool polling = !seen && object.command.code == krx::NcCmdCode::TraceReadStatus &&
                                 object.command.step<krx::HandOver>() == krx::HandOver::Posted &&
                                 settings().status == krx::NcTraceStatus::Started;
            const bool answered = polling && asked && record.acyclic.busy == 0;
            asked = polling && record.acyclic.busy != 0;
            if (!answered) {
                RtkSleepTaskUsec(polling ? 1 : 100);
                continue;
            }
            seen = true;
            plant.drive(1).unplug();
            for (int turn = 0; turn < 100; ++turn) sim::spend(100us);  // The loss is shown meanwhile.
            plant.drive(1).plug_in();
        }
    });

    bool ended = false;
    bool recording_again = false;
    plant.add_program(1, [&] {
        if (!seen) return;  // Then the trace that the holder caught records.
        const bool recording = krx::is_recording(settings().status);
        recording_again = recording_again || (ended && recording);
        ended = ended || !recording;
    });
    for (int round = 0; round < 20 && !seen; ++round) {
        settings().recording_time = 3;
        ASSERT_THAT(run(module(), 304, 260), IsEmpty());
        ASSERT_TRUE(plant.run_until([&] { return seen || settings().status != krx::NcTraceStatus::Started; }, 1s));
        if (seen) break;
        ASSERT_THAT(run(module(), 304, 261), IsEmpty());
        ASSERT_TRUE(plant.run_until([&] { return !krx::is_recording(settings().status); }, 1s));
    }
    stop = true;
    plant.join(holder);
    ASSERT_TRUE(seen) << "the idle task was never held between the answer to a first poll and showing it";

    ASSERT_TRUE(plant.run_until([&] { return drive_module(1).network.initialised != 0; }, 2s));
    ASSERT_TRUE(plant.run_until([&] { return !in_drive().active(); }, 4s));
    plant.run_for(300ms);
    EXPECT_FALSE(recording_again);
    EXPECT_FALSE(krx::is_recording(settings().status)) << static_cast<int>(settings().status);
    const std::vector<ErrorRecord> errors = error_records_of(*module());
    EXPECT_EQ(errors.size(), settings().status == krx::NcTraceStatus::Done ? 0U : 1U);
}

TEST_F(SingleDriveTrace, UploadsThroughBuffersOfAnySize) {
    record(300);  // 1260 bytes: five whole segments.
    const std::pair<uint16_t, std::vector<int>> cases[] = {
        {2000, {1260}},
        {1012, {1008, 252}},
        {1011, {756, 504}},
        {256, {252, 252, 252, 252, 252}},
        {252, {248, 4, 248, 4, 248, 4, 248, 4, 248, 4}},
        {5, std::vector<int>(1260, 1)},
    };
    for (const auto& [size, expected] : cases) {
        provide_buffers(size);
        ASSERT_THAT(run(module(), 304, 338), IsEmpty());
        EXPECT_EQ(fetch(), in_drive().block()) << size;
        EXPECT_EQ(lengths, expected);
        EXPECT_EQ(uint32_t{upload.total_length}, 1260U);
        expect_guards_intact();
    }
}

TEST_F(SingleDriveTrace, WaitsForTheApplicationToEmptyABuffer) {
    record(300);
    provide_buffers(256);
    ASSERT_THAT(run(module(), 304, 338), IsEmpty());
    plant.run_for(1s);
    EXPECT_EQ(plant.drive(1).requests_for(1060).size(), 2U);
    EXPECT_THAT(run(module(), 304, 338), ElementsAre(ErrorRecord{32050}));
    EXPECT_EQ(fetch(), in_drive().block());
}

TEST_F(SingleDriveTrace, ReportsAFailedUpload) {
    provide_buffers(1000);
    ASSERT_THAT(run(module(), 304, 338), IsEmpty());
    EXPECT_THAT(fetch(), IsEmpty());  // Nothing was recorded, which is no failure.
    EXPECT_THAT(lengths, ElementsAre(0));

    record(300);
    provide_buffers(1000);
    plant.drive(1).faults.refuse(1100, 109);
    EXPECT_THAT(run(module(), 304, 338), ElementsAre(ErrorRecord{109, 0, 1100}));
    EXPECT_EQ(upload.error, krx::NcErrorNumber{109});

    provide_buffers(1000);
    plant.drive(1).faults.refuse(1061, 104);
    // With both buffers empty, the commands that fill them follow at once.
    EXPECT_THAT(run(module(), 304, 338), ElementsAre(ErrorRecord{104, 0, 1061}));
    EXPECT_EQ(fetch().size(), 756U);
    EXPECT_EQ(buffers.buffers[1]->status, 0x80);
    EXPECT_EQ(upload.error, krx::NcErrorNumber{104});

    for (const uint16_t size : {0, 4}) {
        provide_buffers(size);
        EXPECT_THAT(run(module(), 304, 338), ElementsAre(ErrorRecord{32414}));
        expect_guards_intact();
    }
    provide_buffers(1000);
    buffers.buffers[1] = nullptr;
    EXPECT_THAT(run(module(), 304, 338), ElementsAre(ErrorRecord{32413}));
}

}  // namespace
}  // namespace test
