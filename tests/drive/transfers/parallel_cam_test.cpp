// Cams that go to several drives at once: by the CAM-transfer task, by the NC application task, and to virtual drives.
#include "drive/services/transfers/transfer_queue.h"
#include "tests/drive/transfers/transfer_rig.h"

namespace test {
namespace {

using krx::NcDataBlockRequest;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::Not;

enum class Sender : uint8_t { OwnTask, ApplicationTask };

class ParallelCams : public TransferTest, public testing::WithParamInterface<Sender> {
protected:
    /// Without the task, the manager does not choose the parallel road by itself.
    motion::Axis boot(const sim::PlantDesign& design = {.drives = 1}) {
        plant.project.configuration.parallel_cam_transfer = GetParam() == Sender::OwnTask;
        plant.project.manager().with("NcManCtrl", "400000");
        const motion::Axis axis = boot_axis(design);
        manager().config.parallel_cam_transfer = 1;
        return axis;
    }

    std::vector<uint32_t>& user_events() { return plant.service<sim::ErrorLog>().user_events; }
};

TEST_P(ParallelCams, GoOutInPaddedSegmentsWithoutTheIdleTask) {
    const motion::Axis axis = boot();
    for (const auto& [size, ids] : {std::pair(240U, Ids{432}), {241, {432, 1071}}, {493, {432, 1070, 1071}}}) {
        const Blob cam = pattern(size);
        NcDataBlockRequest request = request_for(cam, 7);
        EXPECT_THAT(transfer(axis, kCam, kDownload, &request), IsEmpty());
        EXPECT_EQ(acyclic_ids(), ids);
        EXPECT_EQ(cam_in(drive(), 7), cam);
        EXPECT_EQ(std::pair(request.done, request.transferred), std::pair(uint8_t{1}, size));
    }
    EXPECT_EQ(part_of(drive().requests_for(432).at(0).data, 0, 12), (Blob{7, 0, 0xED, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    const Blob last = drive().requests_for(1071).at(0).data;
    ASSERT_EQ(last.size(), 252U);
    EXPECT_THAT(part_of(last, 1, 251), Each(0));

    if (GetParam() == Sender::OwnTask) {
        EXPECT_THAT(user_events(), IsSupersetOf({32784, 32786, 32789, 32790, 32817, 32818}));
        EXPECT_THAT(user_events(), Not(Contains(32800)));
    } else {
        EXPECT_THAT(user_events(), IsSupersetOf({32800, 32801, 32817, 32818}));
        EXPECT_THAT(user_events(), Not(Contains(32784)));
    }
    user_events().clear();
    plant.run_for(10ms);
    EXPECT_THAT(user_events(), Each(testing::Lt(32784U))) << "no pass is made without a transfer";
}

TEST_P(ParallelCams, ReachAllDrivesAndChannelsSideBySide) {
    boot({.drives = 3, .channels = 2});
    std::vector<Blob> cams;
    std::vector<NcDataBlockRequest> requests(6);
    const auto axis_of = [&](size_t n) { return use_axis(1 + n / 2, 1 + n % 2); };
    for (size_t n = 0; n < requests.size(); ++n) {
        requests[n] = request_for(cams.emplace_back(pattern(4000, n)), 1);
        start(axis_of(n), kCam, kDownload, &requests[n]);
    }
    plant.run_for(20ms);
    EXPECT_THAT(requests, Each(Field(&NcDataBlockRequest::done, 0)));
    for (const uint8_t node : {1, 2, 3}) EXPECT_EQ(plant.drive(node).requests_for(432).size(), 2U);

    // A long job of the idle task holds back until the network is free.
    plant.call([&] { krx::rzt_hprio_command_execute(manager(), &drive_record(3)); });
    EXPECT_THAT(requests, Each(Field(&NcDataBlockRequest::done, 1)));
    for (size_t n = 0; n < requests.size(); ++n) EXPECT_EQ(cam_in(plant.drive(1 + n / 2), 1, n % 2), cams[n]) << n;
}

TEST_P(ParallelCams, ShareADriveWithATransferOfTheIdleTask) {
    const motion::Axis axis = boot({.drives = 1, .channels = 2});
    const motion::Axis other = use_axis(1, 2);
    const Blob cam = pattern(4000);
    Blob buffer(3000);
    drive().parameters(1).set_bytes(1711, pattern(3000, 5));
    other->data_block = {.par_id = krx::DrvParId{1711}, .buffer_size = buffer.size(), .buffer = buffer.data()};
    NcDataBlockRequest request = request_for(cam, 1);
    start(axis, kCam, kDownload, &request);
    start(other, kBlock, kRead);

    EXPECT_THAT(await_transfer(axis), IsEmpty());
    EXPECT_THAT(await_transfer(other), IsEmpty());
    EXPECT_EQ(cam_in(drive(), 1), cam);
    EXPECT_EQ(buffer, pattern(3000, 5));
}

TEST_P(ParallelCams, ReportEveryFailureAndLeaveTheChannelFree) {
    const motion::Axis axis = boot();
    const Blob cam = pattern(600);
    const auto expect_failure = [&](NcDataBlockRequest request, uint16_t error) {
        EXPECT_THAT(transfer(axis, kCam, kDownload, &request), ElementsAre(Field(&ErrorRecord::number, error)));
        EXPECT_EQ(request.done + 2 * request.error, 2) << error;
    };
    expect_failure(request_for(cam, 0), 32171);
    expect_failure({.length = 4, .index = 1}, 32138);
    expect_failure({.data = cam.data(), .index = 1}, 32139);
    drive().faults.refuse(1070, 1234);
    expect_failure(request_for(cam, 1), 1234);
    drive().faults.drop(1071);
    expect_failure(request_for(cam, 1), 32205);
    plant.faults().fail("plAcycWrite");
    expect_failure(request_for(cam, 1), 32201);

    NcDataBlockRequest request = request_for(cam, 1);
    start(axis, kCam, kDownload, &request);
    request.module_name = {"late"};
    EXPECT_THAT(await_transfer(axis), ElementsAre(ErrorRecord{32241}));

    request = request_for(cam, 1);
    drive().faults.corrupt(432, [](Blob& answer) { answer = {answer[0], answer[1], 0xFF, 0xFF, 0x40, 0x9C}; });
    EXPECT_THAT(transfer(axis, kCam, kDownload, &request), ElementsAre(ErrorRecord{40'000, 0, 432}));
    EXPECT_EQ(request.done, 1);
    EXPECT_EQ(cam_in(drive(), 1), cam) << "a warning does not cut the cam short";
}

TEST_P(ParallelCams, ALostDriveFailsItsOwnCamOnlyAndComesBack) {
    const motion::Axis lost = boot({.drives = 2});
    const Blob cam = pattern(8000);
    std::array requests{request_for(cam, 1), request_for(cam, 1)};
    start(lost, kCam, kDownload, &requests[0]);
    start(use_axis(2), kCam, kDownload, &requests[1]);
    plant.run_for(20ms);
    drive().unplug();
    await_transfer(lost);
    EXPECT_EQ(requests[0].done + 2 * requests[0].error, 2);
    EXPECT_THAT(await_transfer(use_axis(2)), IsEmpty());
    EXPECT_EQ(cam_in(plant.drive(2), 1), cam);

    drive().plug_in();
    plant.await([&] { return lost->network.initialised != 0; });
    transfer(lost, kCam, kDownload, &requests[0]);
    EXPECT_EQ(cam_in(drive(), 1), cam);
}

TEST_P(ParallelCams, TheSameRecordGoesOutAgainAfterItEndedAndAfterItFailed) {
    const motion::Axis axis = boot();
    const Blob first = pattern(600);
    const Blob second(600, 0x5A);
    NcDataBlockRequest request = request_for(first, 1);
    EXPECT_THAT(transfer(axis, kCam, kDownload, &request), IsEmpty());
    EXPECT_EQ(request.done, 1);

    // The first run's done byte is still set when the record is handed in again.
    request.data = second.data();
    EXPECT_THAT(transfer(axis, kCam, kDownload, &request), IsEmpty());
    EXPECT_EQ(request.done + 2 * request.error, 1);
    EXPECT_EQ(cam_in(drive(), 1), second);

    drive().faults.refuse(1070, 1234);
    EXPECT_THAT(transfer(axis, kCam, kDownload, &request), ElementsAre(Field(&ErrorRecord::number, 1234)));
    EXPECT_EQ(request.done + 2 * request.error, 2);

    request.data = first.data();
    EXPECT_THAT(transfer(axis, kCam, kDownload, &request), IsEmpty());
    EXPECT_EQ(request.done + 2 * request.error, 1);
    EXPECT_EQ(cam_in(drive(), 1), first);
}

INSTANTIATE_TEST_SUITE_P(By, ParallelCams, testing::Values(Sender::OwnTask, Sender::ApplicationTask),
                         [](const auto& row) { return row.param == Sender::OwnTask ? "OwnTask" : "ApplicationTask"; });

using CamTask = TransferTest;

TEST_F(CamTask, IsNotNeededForVirtualDrives) {
    plant.project.configuration.parallel_cam_transfer = 1;
    plant.add_simulated_drive(1);
    plant.add_hvl_drive(1);
    plant.boot();
    EXPECT_FALSE(plant.task("Krx10CamTrfTsk"));

    const Blob cam = pattern(1000);
    for (const auto& [name, peer] :
         {std::pair("Axis1", &plant.simulated_drive(1)), {"HVL1_Axis1", &plant.hvl_drive(1)}}) {
        const motion::Axis axis = library().axis(name).value();
        NcDataBlockRequest request = request_for(cam, 3);
        const uint32_t messages = plant.faults().calls("RtkWriteFifo");
        start(axis, kCam, kDownload, &request);
        EXPECT_THAT(await_transfer(axis), IsEmpty());
        EXPECT_EQ(cam_in(*peer, 3), cam);
        EXPECT_EQ(plant.faults().calls("RtkWriteFifo"), messages);
    }
}

TEST_F(CamTask, RunsJustBelowItsTaskClassUntilExit) {
    plant.project.configuration.parallel_cam_transfer = 1;
    plant.project.configuration.cam_task_class = 2;
    plant.load_manager({.drives = 1});
    EXPECT_THAT(plant.error_log(), Contains(sim::ErrorLogEntry{10561, 0, 3, "Krx10CamTrfTsk: Install OK"}));
    EXPECT_THAT(plant.kernel_objects(), Contains("Krx10CamTrfFifo"));

    std::array<char, 32> name{};
    const sim::TaskInfo task = plant.task("Krx10CamTrfTsk").value();
    EXPECT_EQ(task.priority, TcInfoGetCyclicPriority(TcGetHandle(TcNo2Name(2, name.data(), name.size()))) - 1);
    EXPECT_EQ(task.stack_size, 4096U);

    plant.manager_module().unload();
    EXPECT_FALSE(plant.task("Krx10CamTrfTsk"));
}

TEST_F(CamTask, ThatCannotBeInstalledFailsTheStart) {
    plant.project.configuration.parallel_cam_transfer = 1;
    plant.faults().fail("RtkCreateFifo", 2);
    plant.load_manager({.drives = 1});
    EXPECT_THAT(log_texts(), IsSupersetOf({"CreateFifo Krx10CamTrfFifo", "Krx10CamTrfTsk: Install error"}));
    EXPECT_FALSE(published());
}

TEST_F(CamTask, NeedsTheIoImageOrCamsTakeTheIdleTask) {
    plant.project.configuration.parallel_cam_transfer = 1;
    plant.project.manager().with("NcManCtrl", "40000000");
    const motion::Axis axis = boot_axis();
    EXPECT_THAT(plant.error_log(),
                Contains(sim::ErrorLogEntry{10561, 0, 3, "Parallel transfer of CAM data not possible"}));

    const Blob cam = pattern(10);
    NcDataBlockRequest request = request_for(cam, 0);
    request.flags = 1;  // Only the idle task's download takes a cam without an index.
    EXPECT_THAT(transfer(axis, kCam, kDownload, &request), IsEmpty());
}

}  // namespace
}  // namespace test
