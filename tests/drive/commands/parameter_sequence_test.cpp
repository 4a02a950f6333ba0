// Parameter sequences that a drive keeps and works through by itself: their start, and how the application learns of
// their end.
#include "tests/drive/actions/action_rig.h"

namespace test {
namespace {

using krx::DrvParId;
using krx::NcDataBlockRequest;
using testing::Contains;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;

using Records = std::vector<krx::NcParValueRecord>;

// Actions of subject 565.
constexpr uint16_t kStart = 512;
constexpr uint16_t kDownload = 339;
constexpr uint16_t kDownloadAndStart = 851;

/// Writes 1, 2, ... into parameter 119. The drive works through one record a cycle.
Records counting(uint8_t count) {
    Records records;
    for (uint8_t value = 1; value <= count; ++value) records.push_back({DrvParId{119}, {}, {value}});
    return records;
}

/// The drive refuses the write of its cycle count when it comes to the record at `at`.
Records failing_at(uint8_t count, size_t at) {
    Records records = counting(count);
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), {DrvParId{1704}, {}, {1}});
    return records;
}

NcDataBlockRequest request_of(const Records& records, uint16_t index) {
    return {
        .length = records.size() * sizeof(krx::NcParValueRecord), .data = records.data(), .index = index, .format = 2};
}

class ParameterSequences : public ActionTest {
protected:
    uint16_t start(const motion::Axis& axis, uint16_t action, NcDataBlockRequest* request) {
        axis->service.data = request;
        return act(axis, 565, action);
    }

    /// Has the drive keep `records` as sequence `index`.
    void download(const motion::Axis& axis, const Records& records, uint16_t index) {
        NcDataBlockRequest request = request_of(records, index);
        ASSERT_EQ(start(axis, kDownload, &request), 0);
        plant.await([&] { return request.done != 0 || request.error != 0; }, 5s);
        ASSERT_EQ(request.done, 1);
        plant.await([&] { return object_of(axis).work.transfer.type == krx::NcTransferType::None; }, 1s);
    }

    /// Every start must end with one of the two bytes within this time.
    static void await_end(sim::Plant& plant, const NcDataBlockRequest& request) {
        plant.await([&] { return request.sequence_ended != 0 || request.error != 0; }, 2s);
    }

    motion::Axis axis_ = boot_axis();
};

TEST_F(ParameterSequences, AStartedSequenceEndsAndCanBeStartedAgain) {
    for (const bool is_virtual : {false, true}) {
        SCOPED_TRACE(is_virtual ? "virtual axis" : "axis");
        const motion::Axis axis = is_virtual ? use_virtual_axis(1) : axis_;
        download(axis, counting(10), 3);
        NcDataBlockRequest request{.index = 3};
        for (int round = 0; round < 2; ++round) {
            drive().clear_requests();
            drive().parameters().set<int32_t>(119, 0);
            request.sequence_ended = 1;
            ASSERT_EQ(start(axis, kStart, &request), 0);
            EXPECT_EQ(request.sequence_ended, 0);
            await_end(plant, request);
            EXPECT_EQ(request.sequence_ended, 1);
            EXPECT_EQ(request.error, 0);
            EXPECT_EQ(drive().parameters().get<int32_t>(119), 10);
            EXPECT_THAT(drive().written_ids(), ElementsAre(is_virtual ? 636 : 752));
            EXPECT_EQ(drive().requests().front().value<uint16_t>(), 3);
        }
        EXPECT_THAT(take_errors(axis), IsEmpty());
    }
}

TEST_F(ParameterSequences, AStartThatFailsEndsAndLeavesNothingBehind) {
    EXPECT_EQ(start(axis_, kStart, nullptr), 0);
    finish(axis_);
    EXPECT_THAT(take_errors(axis_), ElementsAre(ErrorRecord{32137, 0, 752}));
    EXPECT_THAT(drive().written_ids(), IsEmpty());

    NcDataBlockRequest request{.index = 1};
    ASSERT_EQ(start(axis_, kStart, &request), 0);  // The drive has no sequence 1.
    await_end(plant, request);
    EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(0, 1));
    EXPECT_THAT(take_errors(axis_), Contains(Field(&ErrorRecord::par_id, 752)));

    download(axis_, counting(3), 1);
    ASSERT_EQ(start(axis_, kStart, &request), 0);
    await_end(plant, request);
    EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(1, 0));
}

TEST_F(ParameterSequences, ASequenceThatOutlastsARestartOfTheNetworkStillEnds) {
    download(axis_, counting(100), 1);
    NcDataBlockRequest request{.index = 1};
    ASSERT_EQ(start(axis_, kStart, &request), 0);
    finish(axis_);
    ASSERT_EQ(act(axis_, 403, 512), 0);
    await_end(plant, request);
    EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(1, 0));
    EXPECT_EQ(drive().parameters().get<int32_t>(119), 100);

    plant.await([&] { return axis_->network.initialised != 0; }, 10s);
    ASSERT_EQ(start(axis_, kStart, &request), 0);
    await_end(plant, request);
    EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(1, 0));
}

TEST_F(ParameterSequences, AStartThatARestartOfTheNetworkCancelsEndsFailed) {
    download(axis_, counting(3), 1);
    NcDataBlockRequest request{.index = 1};
    ASSERT_EQ(start(axis_, kStart, &request), 0);
    ASSERT_EQ(act(axis_, 403, 512), 0);  // Before the start's first step.
    await_end(plant, request);
    EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(0, 1));
    EXPECT_THAT(drive().written_ids(), testing::Not(Contains(752)));

    plant.await([&] { return axis_->network.initialised != 0; }, 10s);
    ASSERT_EQ(start(axis_, kStart, &request), 0);
    await_end(plant, request);
    EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(1, 0));
}

TEST_F(ParameterSequences, AStartThatADriveComingBackCancelsEndsFailed) {
    const krx::NcMod& record = *object_of(axis_).drive;
    drive().power_cycle();
    // Back on the network and about to be started again; until then its objects take commands.
    plant.await([&] { return record.reinit.state == krx::TcNetInitState::ChooseStep; }, 10s);
    NcDataBlockRequest request{.index = 1};
    ASSERT_EQ(start(axis_, kStart, &request), 0);
    await_end(plant, request);
    EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(0, 1));

    plant.await([&] { return axis_->network.initialised != 0; }, 10s);
    download(axis_, counting(3), 1);
    ASSERT_EQ(start(axis_, kStart, &request), 0);
    await_end(plant, request);
    EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(1, 0));
}

TEST_F(ParameterSequences, ASecondStartIsRefusedForAsLongAsTheFirstRuns) {
    const Records records = counting(100);
    download(axis_, records, 2);
    NcDataBlockRequest first{.index = 2};
    NcDataBlockRequest second{.index = 2};
    ASSERT_EQ(start(axis_, kStart, &first), 0);
    finish(axis_);
    ASSERT_EQ(first.sequence_ended, 0);
    int refusals = 0;
    while (first.sequence_ended == 0 && first.error == 0) {
        ASSERT_EQ(start(axis_, kStart, &second), 1) << "after " << refusals << " cycles";
        ++refusals;
        plant.run_cycles(1, 1);
        ASSERT_LT(refusals, 200);
    }
    EXPECT_EQ(first.sequence_ended, 1);
    EXPECT_GT(refusals, 90);
    EXPECT_EQ(std::tuple(second.sequence_ended, second.error), std::tuple(0, 0));

    // The same with the download in front of the start.
    NcDataBlockRequest both = request_of(records, 2);
    ASSERT_EQ(start(axis_, kDownloadAndStart, &both), 0);
    plant.await([&] { return object_of(axis_).work.transfer.type == krx::NcTransferType::None; }, 5s);
    ASSERT_EQ(both.done, 1);
    EXPECT_EQ(start(axis_, kStart, &second), 1);
    EXPECT_EQ(start(axis_, kDownloadAndStart, &second), 1);
    await_end(plant, both);
    EXPECT_EQ(both.sequence_ended, 1);

    ASSERT_EQ(start(axis_, kStart, &second), 0);
    await_end(plant, second);
    EXPECT_EQ(second.sequence_ended, 1);
    EXPECT_THAT(take_errors(axis_), IsEmpty());
}

// The idle task may be held up between starting the sequence and giving the transfer back, for as long as the tasks
// above it run. When the sequence has ended by then and the application has started the next one, the end of the
// transfer must leave the new start's busy byte alone.
TEST_F(ParameterSequences, TheEndOfADownloadThatIsLateLeavesTheNextStartBusy) {
    const Records longer = counting(100);
    download(axis_, longer, 5);
    const krx::NcObj& axis = object_of(axis_);
    const krx::NcTransferDescriptor& transfer = axis.work.transfer;
    const krx::NcObj& module = axis.drive->module(axis.channel);

    bool stop = false;
    bool seen = false;  // The late end has been brought about once.
    const RtkIdent holder = plant.spawn("holder", 20, [&] {
        while (!stop) {
            const bool armed_not_handed_back = !seen && transfer.type != krx::NcTransferType::None &&
                                               transfer.sequence_armed != 0 &&
                                               module.hprio.step<krx::HandOver>() != krx::HandOver::Done;
            if (!armed_not_handed_back) {
                RtkSleepTaskUsec(transfer.type != krx::NcTransferType::None ? 1 : 1000);
                continue;
            }
            // The idle task, which runs below, cannot go on meanwhile.
            for (int turn = 0; turn < 1000 && !seen; ++turn) sim::spend(100us);
        }
    });

    const Records shorter = counting(1);
    NcDataBlockRequest both = request_of(shorter, 6);
    NcDataBlockRequest next{.index = 5};
    NcDataBlockRequest third{.index = 5};
    for (int round = 0; round < 40 && !seen; ++round) {
        both = request_of(shorter, 6);
        ASSERT_EQ(start(axis_, kDownloadAndStart, &both), 0);
        // While the idle task is held, the sequence ends before the transfer does.
        plant.await(
            [&] { return both.sequence_ended != 0 || transfer.type == krx::NcTransferType::None || both.error != 0; },
            5s);
        if (both.sequence_ended == 0 || transfer.type == krx::NcTransferType::None) {
            plant.await([&] { return transfer.type == krx::NcTransferType::None; }, 5s);
            await_end(plant, both);
            continue;
        }
        ASSERT_EQ(start(axis_, kStart, &next), 0);
        seen = true;
        plant.await([&] { return transfer.type == krx::NcTransferType::None; }, 5s);
        EXPECT_EQ(both.done, 1);
        finish(axis_);
        ASSERT_EQ(next.sequence_ended, 0);
        EXPECT_EQ(start(axis_, kStart, &third), 1) << "while the second sequence runs";
        await_end(plant, next);
        EXPECT_EQ(std::tuple(next.sequence_ended, next.error), std::tuple(1, 0));
    }
    stop = true;
    plant.join(holder);
    ASSERT_TRUE(seen) << "the idle task was never held between the start of a sequence and the end of its transfer";
    EXPECT_EQ(drive().parameters().get<int32_t>(119), 100);
    EXPECT_THAT(take_errors(axis_), IsEmpty());
}

TEST_F(ParameterSequences, AWriteErrorOfTheDriveEndsTheSequenceAndTheNextOneRuns) {
    const Records bad = failing_at(20, 5);
    const Records good = counting(4);
    for (const uint16_t action : {kStart, kDownloadAndStart}) {
        for (const bool is_virtual : {false, true}) {
            SCOPED_TRACE(testing::Message() << action << (is_virtual ? " on the virtual axis" : " on the axis"));
            const motion::Axis axis = is_virtual ? use_virtual_axis(1) : axis_;
            if (action == kStart) download(axis, bad, 4);
            NcDataBlockRequest request = action == kStart ? NcDataBlockRequest{.index = 4} : request_of(bad, 4);
            ASSERT_EQ(start(axis, action, &request), 0);
            await_end(plant, request);
            EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(0, 1));
            EXPECT_THAT(take_errors(axis), ElementsAre(ErrorRecord{7402, 5, uint16_t(is_virtual ? 632 : 183)}));
            EXPECT_EQ(drive().parameters().get<int32_t>(119), 5);

            // The same record, which still says that the first one failed.
            if (action == kStart) download(axis, good, 4);
            if (action == kDownloadAndStart) request = request_of(good, 4);
            ASSERT_EQ(start(axis, action, &request), 0);
            await_end(plant, request);
            EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(1, 0));
            EXPECT_EQ(drive().parameters().get<int32_t>(119), 4);
            EXPECT_THAT(take_errors(axis), IsEmpty());
        }
    }
}

// A drive that is gone will never report the end of the sequence that it was working through.
TEST_F(ParameterSequences, ASequenceOnADriveThatIsLostEndsFailedAndTheNextOneRunsOnceItIsBack) {
    struct Loss {
        const char* name;
        void (sim::ServoDrive::*lose)();
        void (sim::ServoDrive::*bring_back)();
    };
    for (const Loss& loss : {Loss{"unplugged", &sim::ServoDrive::unplug, &sim::ServoDrive::plug_in},
                             Loss{"switched off", &sim::ServoDrive::power_off, &sim::ServoDrive::power_on}}) {
        SCOPED_TRACE(loss.name);
        download(axis_, counting(100), 1);
        NcDataBlockRequest request{.index = 1};
        ASSERT_EQ(start(axis_, kStart, &request), 0);
        finish(axis_);
        ASSERT_EQ(request.sequence_ended, 0);
        (drive().*loss.lose)();
        await_end(plant, request);
        EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(0, 1));
        EXPECT_THAT(take_errors(axis_), Contains(Field(&ErrorRecord::number, 32189)));
        EXPECT_EQ(axis_->network.initialised, 0);

        (drive().*loss.bring_back)();
        plant.await([&] { return axis_->network.initialised != 0; }, 10s);
        plant.run_for(10ms);
        take_errors(axis_);
        download(axis_, counting(3), 1);
        ASSERT_EQ(start(axis_, kStart, &request), 0);
        await_end(plant, request);
        EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(1, 0));
        EXPECT_EQ(drive().parameters().get<int32_t>(119), 3);
    }
}

// After a loss the manager looks at the drive again in the 506th cycle (of 1 ms) after the one that shows the loss,
// which is the next one after waiting for 506 cycle starts from within the one that shows it. A drive that answers then
// has kept running and worked through its sequence, whose end is shown once the drive runs again; one that does not is
// given up at that look, and its sequence ends failed there, and only so.
TEST_F(ParameterSequences, ASequenceOutlastsAShortLossAndFailsOnlyWhereTheDriveIsGivenUp) {
    constexpr uint32_t kCyclesBeforeTheLook = 506;
    for (const bool given_up : {false, true}) {
        SCOPED_TRACE(given_up ? "back just after the look" : "back just before the look");
        download(axis_, counting(100), 1);
        drive().parameters().set<int32_t>(119, 0);
        NcDataBlockRequest request{.index = 1};
        ASSERT_EQ(start(axis_, kStart, &request), 0);
        finish(axis_);
        drive().unplug();
        ASSERT_TRUE(plant.run_until([&] { return axis_->network.initialised == 0; }, 100ms));
        plant.run_cycles(1, kCyclesBeforeTheLook);
        EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(0, 0));
        if (given_up) {
            plant.run_cycles(1, 1);
            EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(0, 1));
        }
        drive().plug_in();
        plant.await([&] { return axis_->network.initialised != 0; }, 2s);
        plant.run_for(100ms);
        EXPECT_EQ(std::tuple(request.sequence_ended, request.error), given_up ? std::tuple(0, 1) : std::tuple(1, 0));
        EXPECT_EQ(drive().parameters().get<int32_t>(119), 100);
        take_errors(axis_);
    }
}

// By the time the application is shown the phase of the reset, the sequence has ended failed.
TEST_F(ParameterSequences, ASequenceOnADriveThatIsResetEndsFailedWithTheReset) {
    download(axis_, counting(100), 1);
    NcDataBlockRequest request{.index = 1};
    ASSERT_EQ(start(axis_, kStart, &request), 0);
    finish(axis_);
    ASSERT_EQ(act(axis_, 403, 832), 0);
    plant.await([&] { return axis_->network.phase >= krx::NetPhase::ChangingToBootLoader; }, 5s);
    EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(0, 1));
    plant.await([&] { return axis_->network.initialised != 0; }, 10s);
    plant.run_for(100ms);
    EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(0, 1));
}

// The drive may work through a sequence, and fail, before its answer to the start comes back. The late answer must
// not leave a watch behind on the ended request, which a later download into the same record would inherit.
TEST_F(ParameterSequences, ALateAnswerToAStartThatHasFailedLeavesNoWatchBehind) {
    for (const bool is_virtual : {false, true}) {
        SCOPED_TRACE(is_virtual ? "virtual axis" : "axis");
        const motion::Axis axis = is_virtual ? use_virtual_axis(1) : axis_;
        drive().faults.delay(is_virtual ? 636 : 752, 40);
        const Records failing = failing_at(20, 5);
        NcDataBlockRequest request = request_of(failing, 4);
        ASSERT_EQ(start(axis, kDownloadAndStart, &request), 0);
        plant.await([&] { return object_of(axis).work.transfer.type == krx::NcTransferType::None; }, 5s);
        EXPECT_EQ(std::tuple(request.done, request.sequence_ended, request.error), std::tuple(1, 0, 1));
        EXPECT_THAT(take_errors(axis), ElementsAre(ErrorRecord{7402, 5, uint16_t(is_virtual ? 632 : 183)}));

        // The same record, downloaded without a start, and then a restart of the drive.
        const Records good = counting(4);
        request = request_of(good, 4);
        ASSERT_EQ(start(axis, kDownload, &request), 0);
        plant.await([&] { return object_of(axis).work.transfer.type == krx::NcTransferType::None; }, 5s);
        ASSERT_EQ(std::tuple(request.done, request.error), std::tuple(1, 0));
        ASSERT_EQ(act(axis_, 403, 832), 0);
        plant.await([&] { return axis_->network.initialised == 0; }, 1s);
        plant.await([&] { return axis_->network.initialised != 0; }, 10s);
        EXPECT_EQ(std::tuple(request.done, request.sequence_ended, request.error), std::tuple(1, 0, 0));

        // The restart has cleared the drive's sequences.
        download(axis, good, 4);
        NcDataBlockRequest next{.index = 4};
        ASSERT_EQ(start(axis, kStart, &next), 0);
        await_end(plant, next);
        EXPECT_EQ(std::tuple(next.sequence_ended, next.error), std::tuple(1, 0));
        EXPECT_EQ(drive().parameters().get<int32_t>(119), 4);
        take_errors(axis);
    }
}

TEST_F(ParameterSequences, ADriveThatIsStartedAgainForgetsItsSequence) {
    download(axis_, counting(100), 1);
    NcDataBlockRequest request{.index = 1};
    ASSERT_EQ(start(axis_, kStart, &request), 0);
    finish(axis_);
    drive().power_cycle();
    plant.await([&] { return request.sequence_ended != 0 || request.error != 0; }, 10s);
    EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(0, 1));
    EXPECT_LT(drive().parameters().get<int32_t>(119), 100);

    plant.await([&] { return axis_->network.initialised != 0; }, 10s);
    plant.run_for(10ms);
    download(axis_, counting(3), 1);
    ASSERT_EQ(start(axis_, kStart, &request), 0);
    await_end(plant, request);
    EXPECT_EQ(std::tuple(request.sequence_ended, request.error), std::tuple(1, 0));
}

}  // namespace
}  // namespace test
