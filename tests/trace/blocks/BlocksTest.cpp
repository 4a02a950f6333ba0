// The function blocks as a PLC program sees them: the protocol, the recorder's outputs and the record reader.
#include <cstring>

#include "tests/trace/support/TraceRig.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

// Drives the exported blocks call by call on a simulated controller and checks what an instance
// shows after each one. The tests build a trace object, let a recorder run on it and read the
// records back through its ident. A longer job started in task class 1 is only queued there, so
// virtual time has to pass before a later call can show its result. `outputs` turns such a
// sequence into text, one group of flags for each call.
class Blocks : public TraceTest {
protected:
    /// One call in task class 1 for each input. An output is Busy, Done, Error, or '-' for none of them.
    template <typename Block>
    std::string outputs(void (*block)(Block*), Block& instance, std::string_view inputs) {
        std::string shown;
        for (const char input : inputs) {
            instance.Execute = input == '1';
            controller.call_in(1, [&] { block(&instance); });
            // The parentheses select the constructor that repeats a character, so a flag of 1 adds
            // its letter and a flag of 0 adds nothing. Busy and Done together give "BD".
            const std::string flags =
                std::string(instance.Busy, 'B') + std::string(instance.Done, 'D') + std::string(instance.Error, 'E');
            shown += (shown.empty() ? "" : " ") + (flags.empty() ? "-" : flags);
            // The pause lets a queued job run before the next call. Without it "01" followed by
            // another 1 could still show B where the tests expect D.
            controller.run_for(10ms);
        }
        return shown;
    }

    Code read(QvTraceDataReadRecordsType& reader) {
        return execute(QVTRACE_EXPORT(*this, QvTraceDataReadRecords), reader);
    }
};

TEST_F(Blocks, AnEdgeStartsOneJobWhoseResultIsHeld) {
    variable<int32_t>("x");
    auto* const add = QVTRACE_EXPORT(*this, QvTraceConfigAddDataPoint);
    QvTraceConfigAddDataPointType instance{.Ident = create(), .DataPointName = "x"};
    EXPECT_EQ(outputs(add, instance, "0111"), "- B D D");
    EXPECT_EQ(code(instance.StatusID), 0U);
    const int firstJob = instance.Internal.JobIdent;
    EXPECT_EQ(firstJob % 8, 1);

    // The leading 0 ends the held result of the sequence before, so the 1 after it is a new edge
    // and starts a second job. That job adds "x" again, which shows Done with a status of its own,
    // not Error.
    EXPECT_EQ(outputs(add, instance, "010"), "- B D");  // A pulse shows its result once.
    EXPECT_EQ(code(instance.StatusID), 0x41600014U);
    // Idents advance by 8 and wrap, so the difference is taken modulo 65520. Across the wrap, from
    // 65521 to 9, it is (9 - 65521 + 65520) % 65520 = 8 as well.
    EXPECT_EQ((instance.Internal.JobIdent - firstJob + 65520) % 65520, 8);
    EXPECT_EQ(outputs(add, instance, "0"), "-");
    EXPECT_EQ(instance.Internal.JobIdent, 0);
    EXPECT_EQ(code(instance.StatusID), 0U);

    // This leaves no terminator in the name. The length of 767 expected below relies on the block
    // ending the text itself, even though it refuses the job.
    std::memset(instance.DataPointName, 'y', sizeof instance.DataPointName);
    EXPECT_EQ(outputs(add, instance, "1110"), "B E E -");
    EXPECT_EQ(std::strlen(instance.DataPointName), 767U);
}

TEST_F(Blocks, ShortJobsAndCallersThatMayWaitAnswerAtOnce) {
    QvTraceConfigSetTimingType timing{.Ident = create(), .TotalRecordingTime = 2};
    // Both counts are read after create(), so that only the three calls of the timing block lie
    // between them and the comparison. Equal counts mean that those calls neither allocated memory
    // nor entered a critical section.
    const uint32_t allocations = controller.faults().calls("tlsf_malloc");
    const uint32_t locks = controller.faults().calls("RtkEnterCriticalSection");
    EXPECT_EQ(outputs(QVTRACE_EXPORT(*this, QvTraceConfigSetTiming), timing, "110"), "D D -");
    EXPECT_EQ(controller.faults().calls("tlsf_malloc"), allocations);
    EXPECT_EQ(controller.faults().calls("RtkEnterCriticalSection"), locks);

    module().exit();
    QvTraceConfigCreateType creator{.Execute = 1};
    // One call is enough here, whereas the same block called in task class 1 shows Busy first. The
    // creator answers Done even after the module's exit, but its ident is then refused.
    controller.call([&] { QVTRACE_EXPORT(*this, QvTraceConfigCreate)(&creator); });
    EXPECT_TRUE(creator.Done);
    EXPECT_EQ(addDataPoint(creator.Ident, "x"), 0x8000000FU);
}

TEST_F(Blocks, ForeignInstanceMemoryStartsNothing) {
    auto* const setTiming = QVTRACE_EXPORT(*this, QvTraceConfigSetTiming);
    // A job ident has the remainder 1 when divided by 8, so a 5 cannot come from the block. The
    // first call reports this in StatusID alone, with no output set, and the next one starts
    // normally although Execute never fell.
    QvTraceConfigSetTimingType instance{.Ident = create(), .TotalRecordingTime = 1, .Internal = {.JobIdent = 5}};
    EXPECT_EQ(outputs(setTiming, instance, "1"), "-");
    EXPECT_EQ(code(instance.StatusID), 0x80000008U);
    EXPECT_EQ(outputs(setTiming, instance, "1"), "D");

    // An unknown State is treated more strictly than the unknown ident above: a held Execute
    // starts nothing on the second call either, and only a fall and a new edge bring the instance
    // back.
    instance.Internal.State = 77;
    EXPECT_EQ(outputs(setTiming, instance, "11"), "- -");
    EXPECT_EQ(code(instance.StatusID), 0x80000008U);
    EXPECT_EQ(outputs(setTiming, instance, "01"), "- D");

    // With no instance there is no output to look at, so the expectation is just that these calls
    // return.
    setTiming(nullptr);
    QVTRACE_EXPORT(*this, QvTraceConfigCreate)(nullptr);
    QVTRACE_EXPORT(*this, QvTraceRecorder)(nullptr);
}

TEST_F(Blocks, AFullQueueRefusesTheJobWithoutWaiting) {
    std::vector<QvTraceConfigAddDataPointType> instances(40, {.Execute = 1});
    // All forty calls are made within one call_in, before the queue is emptied. Instance 31 is the
    // last of the first 32 and still finds room, while 33 is turned away with the system's own
    // error in the low part of its status. Nothing is asserted about 32.
    controller.call_in(1, [&] {
        for (auto& instance : instances) QVTRACE_EXPORT(*this, QvTraceConfigAddDataPoint)(&instance);
    });
    EXPECT_TRUE(instances[31].Busy);
    EXPECT_TRUE(instances[33].Error);
    EXPECT_EQ(code(instances[33].StatusID), 0xD0000000 + RTK_E_FULL);
    unload();
    EXPECT_EQ(instances[31].Internal.State, 0x4631);  // EXIT lets the queued jobs run.
}

TEST_F(Blocks, CreateHoldsItsObjectUntilExecuteFalls) {
    auto* const create = QVTRACE_EXPORT(*this, QvTraceConfigCreate);
    QvTraceConfigCreateType instance{};
    // Done comes with Busy still set, because the block goes on holding the object. Code that
    // waits for a creator must therefore wait for Done and not for Busy to fall.
    EXPECT_EQ(outputs(create, instance, "111"), "B BD BD");
    const uint32_t ident = instance.Ident;
    EXPECT_EQ(setTiming(ident, 1), 0U);
    // Letting go is a job too: the call that sees Execute fall shows Busy once more, and only the
    // next one shows nothing. From then on the ident is stale.
    EXPECT_EQ(outputs(create, instance, "00"), "B -");
    EXPECT_EQ(instance.Ident, 0U);
    EXPECT_EQ(setTiming(ident, 1), 0x81600005U);

    const size_t blocks = controller.heap().blocks();
    // Execute falls here while the creation is still under way. The equal block count shows that
    // the object made for nobody is released again.
    EXPECT_EQ(outputs(create, instance, "100"), "B B -");
    EXPECT_EQ(controller.heap().blocks(), blocks);

    controller.faults().fail("tlsf_malloc");
    EXPECT_EQ(outputs(create, instance, "11"), "B E");
    EXPECT_EQ(code(instance.StatusID), 0xC1600001U);
}

TEST_F(Blocks, NothingIsReadThroughAStrayIdent) {
    const uint32_t live = create();
    const uint32_t stale = create();
    dispose(stale);
    // The list mixes zero, addresses that belong to no object, a value 4 bytes into a live object
    // and an object already disposed of. Each has to give the same status in every block.
    for (const uint32_t ident : {0U, 0x1000U, 0xDEAD0000U, UINT32_MAX, live + 4, stale}) {
        SCOPED_TRACE(ident);
        // The cursor starts at 1024 so that the zero expected below proves a reset by the refused
        // call.
        QvTraceDataReadRecordsType reader{.Ident = ident, .Cursor = 1024};
        EXPECT_THAT((std::vector{setTiming(ident, 1), setParameter(ident, 1, 1), addDataPoint(ident, "x"),
                                 addTrigger(ident, "x", 20, 0), saveCsv(ident, "x"), read(reader)}),
                    testing::Each(0x81600005));
        EXPECT_EQ(reader.Cursor, 0U);
        const QvTraceRecorderType& recorder = activate(ident);
        EXPECT_EQ(code(recorder.StatusID), 0x81600005U);
        EXPECT_EQ(recorder.State, RECORD_FAILURE);
    }
}

TEST_F(Blocks, TimingIsSetAsAWholeAndOnlyBeforeTheActivation) {
    counter("count");
    const uint32_t trace = configure({"count"}, 2);
    EXPECT_EQ(setParameter(trace, 3, -5), 0x81600002U);
    // Total and offset are judged as a pair. An offset of -5 s was refused just before against a
    // total of 2 s, yet passes here together with 10 s. The next line shortens both at once, which
    // would fail if the new 2 ms were checked against the old 5 s of history.
    EXPECT_EQ(setTiming(trace, 10, -5), 0U);
    EXPECT_EQ(setTiming(trace, 0.002F, 0.0001F), 0U);
    EXPECT_EQ(setTiming(trace, 2, -5), 0x81600002U);
    EXPECT_EQ(setTiming(trace, 2, 1e6F), 0x81600002U);
    EXPECT_EQ(setParameter(trace, 4, 1), 0x81600018U);

    QvTraceRecorderType& recorder = activate(trace);
    EXPECT_EQ(setTiming(trace, 1), 0x81600010U);
    EXPECT_EQ(addDataPoint(trace, "count"), 0x81600010U);
    EXPECT_EQ(addTrigger(trace, "count", 20, 0), 0x81600010U);
    EXPECT_EQ(code(activate(trace).StatusID), 0x81600010U);
    forceStart(recorder);
    await(recorder, DATA_AVAILABLE);
    // These records come from the last accepted timing, 2 ms long with a delay of 0.1 ms, so the
    // two refused ones after it changed nothing.
    EXPECT_THAT(millisecondsOf(readAll(trace)), ElementsAre(0, 1, 2, 3));
}

TEST_F(Blocks, TheRecorderMirrorsTheRecording) {
    counter("count");
    const uint32_t trace = configure({"count"}, 0.01F);
    ASSERT_EQ(addTrigger(trace, "count", 40, 100), 0U);
    auto& recorder = keep(QvTraceRecorderType{.Ident = trace});
    auto& seen = keep(std::vector<std::string>{});
    // The lambda keeps references to `recorder` and `seen`, so both must live for as long as it is
    // called.
    everyCycle([&] {
        QVTRACE_EXPORT(*this, QvTraceRecorder)(&recorder);
        std::string now = std::to_string(recorder.State) + " ";
        for (const bool flag :
             {recorder.Active, recorder.Busy, recorder.Error, recorder.WaitingForTrigger, recorder.WaitingForStop,
              recorder.DataAvailable, recorder.DataIdent == recorder.Ident}) {
            now += flag ? '1' : '0';
        }
        // Equal neighbours are folded into one entry, since a state can last many cycles.
        // PROCESS_DATA is left out, so that the list is the same whether or not a cycle catches
        // that state.
        if (recorder.State != PROCESS_DATA && (seen.empty() || seen.back() != now)) seen.push_back(now);
    });
    controller.run_for(3ms);
    recorder.Enable = 1;
    await(recorder, DATA_AVAILABLE);
    disable(recorder);
    recorder.Enable = 1;
    await(recorder, RECORD_FAILURE);

    // The digits follow the order of the flags above. "20 1101001" is state 20 with Active, Busy
    // and WaitingForTrigger set and DataIdent equal to Ident. The list starts with the disabled
    // recorder, which the 3 ms before Enable are there to show.
    EXPECT_THAT(seen, ElementsAre("1 0000000", "3 0100000", "20 1101001", "21 1100101", "23 1100011", "1 0100000",
                                  "1 0000000", "3 0100000", "82 0010000"));
    EXPECT_EQ(code(recorder.StatusID), 0x81600004U);  // A trace object records once.
}

TEST_F(Blocks, ARefusedForceIsAnErrorUntilItsInputFalls) {
    counter("count");
    const uint32_t trace = configure({"count"}, 100);
    QvTraceRecorderType& recorder = activate(trace);
    // Raising both inputs in one cycle is refused as a whole: the recorder reports the error but
    // goes on waiting for its trigger. With 100 s to record, nothing here ends by itself.
    recorder.ForceStart = recorder.ForceStop = 1;
    controller.run_for(10ms);
    EXPECT_TRUE(recorder.Error && recorder.WaitingForTrigger);
    EXPECT_EQ(code(recorder.StatusID), 0x81600010U);
    recorder.ForceStart = recorder.ForceStop = 0;
    controller.run_for(10ms);
    EXPECT_FALSE(recorder.Error);

    forceStart(recorder);
    controller.run_for(50ms);
    recorder.ForceStop = 1;
    await(recorder, DATA_AVAILABLE);
    EXPECT_NEAR(readAll(trace).back().relativeTime, 0.05, 0.003);
}

TEST_F(Blocks, TheLastHolderTakesARunningRecordingWithIt) {
    counter("count");
    const uint32_t trace = configure({"count"}, 100);
    QvTraceRecorderType& recorder = activate(trace);
    // The creator lets go first, but the enabled recorder still holds the object, so its program
    // stays until the recorder is disabled.
    dispose(trace);
    EXPECT_THAT(dynamicPrograms(), SizeIs(1));
    disable(recorder);
    EXPECT_THAT(dynamicPrograms(), IsEmpty());
    EXPECT_LT(controller.heap().bytes(), 100'000U);
}

TEST_F(Blocks, LettingGoAroundTheEndOfARecordingIsSafe) {
    counter("count");
    // One object is made and disposed of before the count, so that anything allocated only on
    // first use does not look like a leak later.
    dispose(configure({"count"}, 1));
    const size_t blocks = controller.heap().blocks();
    // The recording lasts 10 ms, and the wait moves from 8 ms towards 13 ms in 40 steps of 125 us.
    // The creator's release thus falls before, around and after the end of the recording.
    for (sim::Duration wait = 8ms; wait < 13ms; wait += 125us) {
        controller.call([&] {
            QvTraceConfigCreateType creator{.Execute = 1};
            QVTRACE_EXPORT(*this, QvTraceConfigCreate)(&creator);
            QvTraceConfigAddStartTriggerType trigger{
                .Ident = creator.Ident, .DataPointName = "count", .Condition = ABOVE_THRESHOLD, .Execute = 1};
            QVTRACE_EXPORT(*this, QvTraceConfigAddStartTrigger)(&trigger);
            QvTraceConfigSetTimingType timing{.Ident = creator.Ident, .TotalRecordingTime = 0.01F, .Execute = 1};
            QVTRACE_EXPORT(*this, QvTraceConfigSetTiming)(&timing);
            QvTraceRecorderType recorder{.Ident = creator.Ident, .Enable = 1};
            QVTRACE_EXPORT(*this, QvTraceRecorder)(&recorder);
            EXPECT_TRUE(recorder.Active);
            // Both inputs fall here, but only the recorder is called at once. The creator learns
            // of it after the sleep, and until then it is the one that holds the object.
            recorder.Enable = creator.Execute = 0;
            QVTRACE_EXPORT(*this, QvTraceRecorder)(&recorder);
            sim::sleep(wait);
            QVTRACE_EXPORT(*this, QvTraceConfigCreate)(&creator);
        });
        controller.run_for(3ms);
        EXPECT_THAT(dynamicPrograms(), IsEmpty());
        EXPECT_EQ(controller.heap().blocks(), blocks);
    }
}

TEST_F(Blocks, TheReaderDeliversTenValuesACall) {
    std::vector<std::string> names;
    for (int index = 0; index < 23; ++index) {
        names.push_back("v" + std::to_string(index));
        // The two calls return different types, which a conditional expression cannot combine, so
        // both are cast to void.
        index % 2 == 0 ? void(variable<int16_t>(names.back(), index)) : void(variable<double>(names.back(), index));
    }
    const uint32_t trace = configure(names, 0.001F);
    QvTraceDataReadRecordsType reader{.Ident = trace};
    EXPECT_EQ(read(reader), 0x81600018U);
    EXPECT_TRUE(reader.EndOfData);
    record(trace);

    std::vector<std::string> calls;
    for (int call = 0; call < 6; ++call) {
        ASSERT_EQ(read(reader), 0U);
        calls.push_back(std::string(reader.Values[0].Name) + "-" + reader.Values[9].Name + " " +
                        std::to_string(reader.Cursor) + (reader.RelativeTime < 0 ? " before" : "") +
                        (reader.EndOfData ? " end" : ""));
    }
    // The cursor is 1024 times the record plus the next value's index. With 23 values a record
    // takes three calls, ending at 10, 20 and then 1024, the start of record 1. The third call
    // fills only v20 to v22, so its tenth name is empty.
    EXPECT_THAT(calls, ElementsAre("v0-v9 10 before", "v10-v19 20 before", "v20- 1024 before", "v0-v9 1034",
                                   "v10-v19 1044", "v20- 2048 end"));
    EXPECT_EQ(*static_cast<const int16_t*>(reader.Values[2].pValue), 22);
    EXPECT_EQ(reader.Values[3].pValue, nullptr);

    EXPECT_EQ(read(reader), 0x81600019U);
    EXPECT_TRUE(reader.EndOfData);
    EXPECT_EQ(reader.Values[0].pValue, nullptr);
    reader.Restart = 1;
    EXPECT_EQ(read(reader), 0U);
    EXPECT_EQ(reader.Cursor, 10U);

    reader.Restart = 0;
    // 0x80000400 lies far beyond the two records, and reading starts over at record 0, leaving 10.
    // Had the top bit been lost, it would be 1024 and leave 1034. The 23 is one past the last
    // value of record 0, so reading goes on with record 1 up to 1024 + 10.
    for (const auto& [cursor, next] : {std::pair{0x80000400U, 10U}, {23U, 1034U}}) {
        reader.Cursor = cursor;
        EXPECT_EQ(read(reader), 0U);
        EXPECT_EQ(reader.Cursor, next);
    }
}

}  // namespace
}  // namespace test
