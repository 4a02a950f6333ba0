// One drive's own trace, run through its drive-module object.
#include "tests/drive/traces/drive_trace_rig.h"

namespace test {
namespace {

using sim::wire::Bytes;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using State = krx::NcTraceBuffer::State;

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

// A drive that the manager has given up is no longer asked how its trace goes: the trace ends for its application,
// which would otherwise see it recording for ever, and the next one records once the drive is back.
TEST_F(SingleDriveTrace, EndsWhenItsDriveIsLostAndRecordsAgainOnceItIsBack) {
    settings().recording_time = 3;
    ASSERT_THAT(run(module(), 304, 260), IsEmpty());
    ASSERT_TRUE(krx::is_recording(settings().status));
    plant.drive(1).unplug();
    EXPECT_TRUE(plant.run_until([&] { return !krx::is_recording(settings().status); }, 1s));
    EXPECT_EQ(static_cast<int>(settings().status), 0);
    EXPECT_THAT(errors_of(*module()), testing::Contains(32189));

    plant.drive(1).plug_in();
    ASSERT_TRUE(plant.run_until([&] { return drive_module(1).network.initialised != 0; }, 20s));
    // The drive was not reset, and refuses a new trace until it has worked through the old one.
    ASSERT_TRUE(plant.run_until([&] { return !in_drive().active(); }, 5s));
    module().take_errors();
    record(5);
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
