// What the action entries answer, when a command's first step runs, and the actions that need no command.
#include "tests/drive/actions/action_rig.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Adds the entries that take more than act does: one with flags, and one that works on a request
// record instead of an object. Both are fetched from the library through their pseudo index, as an
// application would reach them.
class Dispatcher : public ActionTest {
protected:
    uint16_t cnc(const motion::Object& object, uint16_t subject, uint16_t action, uint16_t flags) {
        const auto entry = library().entry<krx::NcCncActionEntry>(krx::NcPseudoIndex::CncAction);
        return static_cast<uint16_t>(entry(object.handle(), krx::NcSubject{subject}, krx::NcAction{action}, flags));
    }

    // Passes the library's own record where other entries take an object. The request and the
    // optional argument are raw pointers, so the caller must match their types to subject and
    // action.
    uint16_t with_record(void* request, uint16_t subject, uint16_t action, void* argument = nullptr) {
        const auto entry = library().entry<krx::NcParStructActionEntry>(krx::NcPseudoIndex::ParStructAction);
        return static_cast<uint16_t>(
            entry(library().record(), request, argument, krx::NcSubject{subject}, krx::NcAction{action}, 0));
    }

    // Tells whether the first channel's cyclic request is under way. Asked right after an action,
    // without a cycle in between, it shows whether the action took its first step itself.
    bool request_is_out() { return drive_record(1).channels[0].cyclic.outstanding; }
};

TEST_F(Dispatcher, RefusalsChangeNothingAndFreeTheSlot) {
    const motion::Axis axis = boot_axis();
    // The order of these objects is the order of the columns in results below; the loop uses one
    // index for both.
    const motion::Object objects[] = {axis, use_virtual_axis(1), library().drive_module({}).value(),
                                      library().trace().value(), library().manager_object().value()};
    // Marks pairs that the object accepts. The loop skips them, since an accepted action may
    // change the structure and occupy a slot, which would spoil the checks of the pairs after it.
    constexpr uint16_t kTaken = 0;
    const struct {
        uint16_t subject;
        uint16_t action;
        std::array<uint16_t, 5> results;  // Axis, virtual axis, drive module, trace object, manager object.
    } cases[] = {
        {999, 512, {10722, 10722, 10722, 10722, 10724}},     {2, 260, {10723, 10723, 10722, 10722, 10724}},
        {3, 260, {10722, 10722, 10722, 10722, 10724}},       {3, 261, {kTaken, kTaken, 10722, 10724, 10724}},
        {130, 219, {kTaken, 10723, 10722, 10724, 10724}},    {16384, 261, {kTaken, 10724, 10722, 10724, 10724}},
        {1, 999, {10723, 10723, 10723, 10723, 10723}},       {1, 523, {kTaken, kTaken, 10723, 10723, 10723}},
        {1, 281, {kTaken, kTaken, 10722, 10722, 10724}},     {102, 288, {kTaken, 10723, 10722, 10722, 10724}},
        {105, 279, {kTaken, 10723, 10722, 10722, 10724}},    {137, 512, {kTaken, 10722, 10722, 10722, 10724}},
        {150, 512, {kTaken, 10723, 10722, 10722, 10724}},    {8323, 260, {kTaken, 10722, 10722, 10722, 10724}},
        {12421, 260, {10722, 10722, 10722, 10722, 10724}},   {134, 512, {10723, 10723, 10722, 10722, 10724}},
        {162, 260, {10723, 10723, 10722, 10722, 10724}},     {565, 2560, {10723, 10723, 10722, 10722, 10724}},
        {165, 322, {10729, 10729, 10722, 10722, 10724}},     {165, 268, {kTaken, kTaken, 10724, 10724, 10724}},
        {466, 341, {10729, 10729, 10724, 10724, 10724}},     {304, 338, {10722, 10722, 10729, 10723, 10724}},
        {305, 260, {10722, 10722, 10722, 10723, 10724}},     {403, 512, {kTaken, 10722, 10722, 10722, kTaken}},
        {403, 773, {kTaken, 10723, 10723, 10723, 10723}},    {403, 999, {10723, 10723, 10723, 10723, 10723}},
        {404, 258, {10722, 10722, 10722, 10722, kTaken}},    {404, 999, {10722, 10722, 10722, 10722, 10723}},
        {33171, 257, {kTaken, kTaken, 10722, 10722, 10722}}, {16489, 282, {10737, kTaken, 10722, 10722, 10724}},
        {16387, 282, {10723, kTaken, 10722, 10722, 10724}},  {16489, 261, {10723, kTaken, 10722, 10722, 10724}},
    };
    for (const auto& [subject, action, results] : cases) {
        for (size_t kind = 0; kind < results.size(); ++kind) {
            if (results[kind] == kTaken) continue;
            SCOPED_TRACE(testing::Message() << subject << '/' << action << " on object " << kind);
            const motion::Object& object = objects[kind];
            // The structure states its own size, so the snapshot covers the whole of it for each
            // kind of object, whatever its type.
            const std::span structure(reinterpret_cast<const uint8_t*>(object.handle()), object.handle()->size);
            const std::vector before(structure.begin(), structure.end());

            EXPECT_EQ(act(object, subject, action), results[kind]);
            EXPECT_TRUE(std::ranges::equal(structure, before));
            // The sum is zero just when both slots are free, so a refusal that kept either one
            // would show here.
            EXPECT_EQ(object_of(object).command.busy + object_of(object).hprio.busy, 0);
        }
    }
    // Time passes so that a request queued by mistake would reach the drive before its list is
    // inspected.
    plant.run_for(20ms);
    EXPECT_THAT(drive().requests(), IsEmpty());
}

TEST_F(Dispatcher, TellsABusySlotFromAnAxisThatIsNotReady) {
    // The manager is loaded but the drive is not yet initialised. Both kinds of command are then
    // refused with 10726, which differs from the 1 given for a busy slot.
    plant.load_manager({.drives = 1});
    const motion::Axis axis = use_axis(1);
    EXPECT_EQ(act(axis, 105, 258), 10726);
    EXPECT_EQ(act(axis, 3, 261), 10726);
    plant.await([&] { return axis->network.initialised != 0; });
    plant.run_for(10ms);

    // No cycle runs between these four calls, so nothing frees a slot meanwhile. Action 105/258
    // holds the command slot and 105/259 gets 1, yet 3/261 is accepted because it uses the other
    // slot, until that is taken too.
    EXPECT_EQ(act(axis, 105, 258), 0);
    EXPECT_EQ(act(axis, 105, 259), 1);
    EXPECT_EQ(act(axis, 3, 261), 0);
    EXPECT_EQ(act(axis, 3, 261), 1);
    finish(axis);
    EXPECT_EQ(act(axis, 105, 259), 0);
}

TEST_F(Dispatcher, GivesBackACommandSlotThatWasLeftTaken) {
    const motion::Axis axis = boot_axis();
    object_of(axis).command.busy = 1;  // By a caller that never went on.
    EXPECT_EQ(act(axis, 105, 258), 1);
    // Action 403/335 clears the slot even though no command is running in it. Called again further
    // down with the slot already free, it also answers 0.
    EXPECT_EQ(act(axis, 403, 335), 0);
    EXPECT_EQ(object_of(axis).command.busy, 0);
    run(axis, 105, 258);
    // One request in total: the attempt that found the slot taken sent nothing to the drive.
    EXPECT_EQ(drive().requests_for(93).size(), 1U);
    EXPECT_EQ(act(axis, 403, 335), 0);
    EXPECT_THAT(errors_of(*axis), IsEmpty());
}

TEST_F(Dispatcher, RunsTheFirstStepOnlyForTheManagersTaskClassAndALoneCommand) {
    const motion::Axis axis = boot_axis();
    const auto starts_at_once = [&](uint32_t task_class, uint16_t flags) {
        // Issues the command and looks for the request within the same call, so no cycle can run
        // in between and take the step instead.
        const auto issue = [&] { return cnc(axis, 105, 258, flags) == 0 && request_is_out(); };
        // Task class 0 stands for a call made directly, outside any task class of the plant.
        const bool started = task_class != 0 ? plant.call_in(task_class, issue) : issue();
        // The command has to end before the next one is tried, or the next would find the slot
        // busy and count as not started.
        finish(axis);
        return started;
    };
    EXPECT_TRUE(starts_at_once(1, 0));
    EXPECT_FALSE(starts_at_once(2, 0));
    EXPECT_FALSE(starts_at_once(0, 0));
    // Flag 0x1000 holds the first step back even in task class 1, and flag 0x4000 brings it
    // forward for a caller outside the task classes.
    EXPECT_FALSE(starts_at_once(1, 0x1000));
    EXPECT_TRUE(starts_at_once(0, 0x4000));
    // All five commands reached the drive in the end; the flags and the caller's class change when
    // the first step runs, not whether it does.
    EXPECT_EQ(drive().requests_for(93).size(), 5U);

    // The virtual axis now has a command pending that is deliberately not finished. With it in the
    // way, even flag 0x4000 no longer starts the axis command at once.
    ASSERT_EQ(act(use_virtual_axis(1), 2, 512), 0);
    EXPECT_FALSE(starts_at_once(0, 0x4000));
    EXPECT_THAT(errors_of(*axis), IsEmpty());
}

TEST_F(Dispatcher, HasTheDriveSuperviseTheControllerFromTheFirstCommandOn) {
    // The setting is made before boot_axis, so that the drive comes up with it.
    plant.project.configuration.live_sign_control = 0;
    const motion::Axis axis = boot_axis();
    // This action is accepted without a request to the drive, so it does not count as the first
    // command.
    EXPECT_EQ(act(axis, 1, 257), 0);
    plant.run_for(20ms);
    EXPECT_THAT(drive().requests(), IsEmpty());

    run(axis, 105, 258);
    run(axis, 105, 259);
    plant.run_for(20ms);
    // Two commands have run, but parameter 189 is written once, with all 32 bits set.
    ASSERT_EQ(drive().requests_for(189).size(), 1U);
    EXPECT_EQ(drive().parameters().get<uint32_t>(189), 0xFFFFFFFFU);
}

TEST_F(Dispatcher, TracesActionsByTheirCaller) {
    plant.project.configuration.trace_actions = 1;
    const motion::Axis axis = boot_axis();
    const auto from_block = krx::head_of(axis.handle()->object).MC_ncaction_hw;
    // Joins the first two words of every record with the given code into one list, so a record too
    // many shows up as two extra numbers.
    const auto words = [&](uint16_t code) {
        std::vector<uint16_t> all;
        for (const TraceRecord& record : net_trace(code)) all.insert(all.end(), {record.word(0), record.word(1)});
        return all;
    };
    int32_t value = 0;
    // The service points at a local variable, which has to outlive the command that uses it.
    axis->service = {.data = &value, .par_id = krx::DrvParId{1700}};

    EXPECT_EQ(act(axis, 165, 33033), 0);
    // The slot is still taken, so this call answers 1. It adds nothing to code 65490, which keeps
    // the pair of the accepted call.
    EXPECT_EQ(act(axis, 165, 33033), 1);
    EXPECT_EQ(cnc(axis, 1, 257, 0), 0);
    EXPECT_EQ(cnc(axis, 1, 999, 1), 10723);
    from_block(axis.handle()->object, krx::NcSubject{1}, krx::NcAction{999}, 0);
    from_block(axis.handle()->object, krx::NcSubject{1}, krx::NcAction{999}, 37);

    EXPECT_THAT(words(65490), ElementsAre(165, 33033));
    EXPECT_THAT(words(65488), ElementsAre(1, 257));
    // Of the two calls through from_block, just the one with 37 as last argument leaves a record
    // under this code.
    EXPECT_THAT(words(65491), ElementsAre(37, 1));
    // Two records, each with the result in its first word: 1 from the busy slot and 10723 from a
    // refused action.
    EXPECT_THAT(words(65492), ElementsAre(1, 0, 10723, 0));
}

TEST_F(Dispatcher, MakesTheTextOfAnErrorThatIsAcknowledgedMeanwhile) {
    const motion::Axis axis = boot_axis();
    std::array<char, 240> text{};
    // The action is accepted here and fails while it runs, so finish is needed before there is an
    // error to describe.
    ASSERT_EQ(act(use_virtual_axis(1), 16384, 260), 0);
    const motion::Axis failed = use_virtual_axis(1);
    finish(failed);

    // The text is written after this call returns, so the buffer must stay in place until
    // error_text_ready reports it.
    EXPECT_EQ(failed.request_error_text(text, 80), krx::NcIfResult::Ok);
    // While the text is being made, 1/271 answers 1, but 1/257 still acknowledges the error. The
    // text must arrive all the same, although its error is gone by then.
    EXPECT_EQ(act(failed, 1, 271), 1);
    EXPECT_EQ(act(failed, 1, 257), 0);
    plant.await([&] { return failed.error_text_ready(); });
    EXPECT_STREQ(text.data(), "This function is not implemented for this NC object type");
    EXPECT_FALSE(failed.error());

    // A buffer of 39 characters is refused through the text status; the call itself still returns
    // Ok.
    EXPECT_EQ(axis.request_error_text(std::span(text).first(39), 20), krx::NcIfResult::Ok);
    EXPECT_EQ(axis->message.text.status, krx::NcTextStatus{2});
}

TEST_F(Dispatcher, LeavesADrivesErrorUnreadOnRequest) {
    const motion::Axis axis = boot_axis();
    // After 1/524 the monitor shows the drive's error, but no record is fetched for it.
    EXPECT_EQ(act(axis, 1, 524), 0);
    drive().axis().raise_error(4007, 55);
    plant.run_for(20ms);
    EXPECT_EQ(axis->monitor.error, 1);
    EXPECT_FALSE(axis.error());

    // Action 1/523 turns reading on again. No new error is raised here, so the record that arrives
    // is the one that was left waiting.
    EXPECT_EQ(act(axis, 1, 523), 0);
    plant.run_for(20ms);
    EXPECT_THAT(take_errors(axis), ElementsAre(ErrorRecord{4007, 55, 183}));
}

TEST_F(Dispatcher, AnswersQuestionsAboutTheDrive) {
    plant.project.configuration.task_class = 2;
    const motion::Axis axis = boot_axis();
    // For these subjects the returned number is the answer itself and not a status: the configured
    // task class 2, then the drive's bus.
    EXPECT_EQ(act(axis, 403, 65535), 2);
    EXPECT_EQ(act(axis, 403, 65534), drive_record(1).bus);
    EXPECT_EQ(act(axis, 403, 1457), 0);
    EXPECT_STREQ(axis->service.text.data(), "IF3");

    // The parameter must be chosen before the action, which fills in the result and the length
    // without a wait in between.
    axis->service.par_id = krx::DrvParId{141};
    EXPECT_EQ(act(axis, 165, 268), 0);
    EXPECT_EQ(axis->service.result, 8);
    EXPECT_EQ(axis->service.info_length, 4);
}

TEST_F(Dispatcher, RestartsOneDriveWithoutTouchingItsTraceSettings) {
    const motion::Axis axis = boot_axis();
    EXPECT_EQ(axis->network.system_restarted, 1);
    // Clears the mark left by the boot, so that finding it set at the end proves a second start.
    EXPECT_EQ(act(axis, 33171, 257), 0);
    EXPECT_EQ(axis->network.system_restarted, 0);
    // A value that the restart would not produce by itself; if the trace settings were written
    // anew, it would be lost.
    drive_module(1).trace.addresses[1].address = 0x12345678;

    EXPECT_EQ(act(axis, 403, 832), 0);
    // The sum covers axis and drive module, so both must have lost their initialised state as soon
    // as the action returns.
    EXPECT_EQ(axis->network.initialised + drive_module(1).network.initialised, 0);
    EXPECT_EQ(drive_module(1).network.phase, krx::NetPhase{1});
    EXPECT_EQ(drive_module(1).trace.addresses[1].address, 0x12345678U);
    // While the drive is coming up again, requests through the axis and through the manager are
    // refused alike.
    EXPECT_EQ(act(axis, 403, 512), 10733);
    EXPECT_EQ(act(library().manager_object().value(), 403, 512), 10733);
    EXPECT_EQ(act(axis, 33171, 257), 10733);
    EXPECT_THAT(errors_of(*axis), ElementsAre(32166, 32161));

    plant.await([&] { return axis->network.initialised != 0; });
    EXPECT_EQ(drive().requests_for(1050).size(), 1U);
    EXPECT_EQ(axis->network.system_restarted, 1);
}

TEST_F(Dispatcher, StartsTheNetworkOnRequestAndLeavesAnExcludedDriveOut) {
    plant.project.configuration.start_mode = 3;
    plant.load_manager({.drives = 2});
    const motion::ManagerObject manager = library().manager_object().value();
    // In this start mode nothing begins by itself, so even after a second the manager must not
    // have started.
    plant.run_for(1s);
    EXPECT_EQ(act(use_axis(1), 403, 512), 10726);
    // The second drive is excluded before the start; the action is accepted although the network
    // is not running.
    EXPECT_EQ(act(use_axis(2), 403, 773), 0);
    EXPECT_EQ(manager->startup.started, 0);

    EXPECT_EQ(act(manager, 403, 682), 0);
    EXPECT_EQ(manager->startup.started, 1);
    plant.await([&] { return manager->startup.done != 0 && axis(1).network.initialised != 0; });
    EXPECT_EQ(axis(2).network.initialised, 0);
    // Not a single parameter was written to the excluded drive, so it was left out of the start
    // altogether and not just reported as uninitialised.
    EXPECT_THAT(plant.drive(2).written_ids(), IsEmpty());
}

TEST_F(Dispatcher, RestartsAllDrivesOrOnlyTheStoppedOnes) {
    boot_axis({.drives = 2});
    const motion::ManagerObject manager = library().manager_object().value();
    const auto resets_after = [&](uint16_t action) {
        drive().clear_requests();
        EXPECT_EQ(act(manager, 403, action), 0);
        // All three marks must be cleared at once, or the wait below could succeed on the state
        // from before the restart.
        EXPECT_EQ(manager->startup.done + axis(1).network.initialised + axis(2).network.initialised, 0);
        plant.await(
            [&] { return manager->startup.done && axis(1).network.initialised && axis(2).network.initialised; });
        return drive().requests_for(1050).size();
    };
    // Both actions bring the network down and up again. They differ in parameter 1050, which the
    // first drive receives after 832 but not after 512.
    EXPECT_EQ(resets_after(512), 0U);
    EXPECT_EQ(resets_after(832), 1U);
}

TEST_F(Dispatcher, KeepsTheRecordsOfTheNetworkTraceAndSwitchesIt) {
    const motion::Axis axis = boot_axis();
    const motion::ManagerObject object = library().manager_object().value();
    // A reference, so each later check reads the trace's current indices.
    const krx::net_trace& trace = manager().trace;
    run(axis, 105, 258);
    const uint32_t written = trace.write_index();

    EXPECT_EQ(act(object, 404, 4437), 0);
    // The repeated request succeeds without adding a record: both indices stay one past the value
    // noted before.
    EXPECT_EQ(act(object, 404, 4437), 0);
    EXPECT_EQ(trace.restart_index(), written + 1);
    EXPECT_EQ(trace.write_index(), written + 1);
    EXPECT_EQ(net_trace(65483).back().value(), written + 1);
    // Action 4416 undoes the keeping; the sum is zero just when the restart index and both marks
    // are cleared.
    EXPECT_EQ(act(object, 404, 4416), 0);
    EXPECT_EQ(trace.restart_index() + object->net_trace.startup_kept + object->net_trace.kept_by_application, 0U);

    EXPECT_EQ(act(object, 404, 259), 0);
    run(axis, 105, 259);
    // Switching off adds one record itself, and the command that follows adds none, hence two more
    // than at the outset.
    EXPECT_EQ(trace.write_index(), written + 2);
    EXPECT_EQ(act(object, 404, 258), 0);
    run(axis, 105, 258);
    EXPECT_GT(trace.write_index(), written + 2);
}

TEST_F(Dispatcher, PassesOnTheStatusOfAFullIdleFifo) {
    boot_axis();
    const motion::ManagerObject object = library().manager_object().value();
    // No cycle runs in this loop, so the messages stay in the fifo and ten of them fill it for one
    // drive.
    for (int message = 0; message < 10; ++message) ASSERT_EQ(act(use_axis(1), 0, 259), 0);
    EXPECT_EQ(act(object, 404, 320), RTK_E_FULL);
    // The reset could not be queued, so it must not stay marked as pending either.
    EXPECT_EQ(object->net_trace.reset_pending, 0);
}

TEST_F(Dispatcher, TheIdleFifoHoldsTenMessagesForEachDrive) {
    boot_axis({.drives = 3});
    const motion::ManagerObject object = library().manager_object().value();
    // Three drives give room for 3 times 10 messages. The remainder spreads them over the axes:
    // messages 0, 1 and 2 go to axes 1, 2 and 3, then it starts over. The next message finds the
    // fifo full.
    for (int message = 0; message < 30; ++message) ASSERT_EQ(act(use_axis(message % 3 + 1), 0, 259), 0) << message;
    EXPECT_EQ(act(object, 404, 320), RTK_E_FULL);
}

TEST_F(Dispatcher, TakesTheSetUpFromTheSecondStructureOnRequest) {
    const motion::Axis axis = boot_axis();
    const motion::Axis other = use_virtual_axis(1);
    // With flag 0x2000 the set-up comes from the second structure, so each of these is refused
    // while none is attached.
    EXPECT_EQ(cnc(axis, 16527, 260, 0x2000), 10731);
    EXPECT_EQ(cnc(axis, 162, 339, 0x2000), 10731);
    EXPECT_EQ(cnc(axis, 16384, 261, 0x2000), 10731);

    axis->second_object = other.handle()->object;
    EXPECT_EQ(cnc(axis, 16527, 260, 0x2000), 0);
    // The code is the subject less 16384: 16527 gives 143. It appears in the other object, while
    // the commanded axis shows no active set-up.
    EXPECT_EQ(other->setup.code, krx::NcSetupCode{143});
    EXPECT_EQ(other->setup.motor_phasing.state.status, 34);
    EXPECT_EQ(axis->setup.active, 0);
}

TEST_F(Dispatcher, ServesRequestsWithoutAnObject) {
    boot_axis();
    krx::NcTaskClassRequest task_class{};
    // Without a task class around the call there is nothing to report and it is refused; the same
    // request made from class 3 succeeds.
    EXPECT_EQ(with_record(&task_class, 65535, 1), 10730);
    EXPECT_EQ(plant.call_in(3, [&] { return with_record(&task_class, 65535, 1); }), 0);
    EXPECT_EQ(task_class.task_class, 3);

    krx::NcParInfoRequest info{.par_id = krx::DrvParId{2500}};
    EXPECT_EQ(with_record(&info, 16, 268), 0);
    // An unknown parameter is not a failure of the request: the result is 0 and the type -1 says
    // that there is none.
    EXPECT_EQ(info.info.type, -1);
    EXPECT_EQ(with_record(&info, 16, 269), 10723);
    EXPECT_EQ(with_record(&info, 17, 268), 10722);
    EXPECT_EQ(with_record(nullptr, 301, 341), 10729);

    krx::err_rec status;
    krx::NcHookRequest hook{.task_class = 9};
    // The task class is checked first, so 9 is refused even with a status at hand. With 8 the
    // missing status is noticed, and with both in order 10730 remains, because the call comes from
    // outside a task class.
    EXPECT_EQ(with_record(&hook, 65535, 2, &status), 10728);
    hook.task_class = 8;
    EXPECT_EQ(with_record(&hook, 65535, 2), 10729);
    EXPECT_EQ(with_record(&hook, 65535, 2, &status), 10730);
}

}  // namespace
}  // namespace test
