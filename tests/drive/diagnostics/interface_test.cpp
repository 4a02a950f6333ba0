// The diagnostics entry, its task and its FIFO, and how failures are answered.
#include <algorithm>

#include "tests/drive/diagnostics/diagnostics_rig.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using DiagnosticsInterface = DiagnosticsTest;
using Data = std::array<uint8_t, 6>;

TEST_F(DiagnosticsInterface, IsHandedOutOnlyWhereAnAxisIsDeployed) {
    plant.add_drives({.drives = 1});
    // Replaces the objects that add_drives() has entered, so it has to come after it. The drive is
    // still there, but no axis uses it.
    plant.project.objects = {sim::NcObject::drive_module("Module")};
    plant.project.configuration.powerlink.at(0).nodes = {1};
    plant.load_manager();
    EXPECT_EQ(library().ncalloc(0x8FFF, 0xFFFF, 0xFFFF, 0xE000).result, krx::NcIfResult{10703});
}

TEST_F(DiagnosticsInterface, TheCallerOnlyQueuesAndTheTwentyFirstRequestIsRefused) {
    plant.boot({.drives = 1});
    // The task does not exist after the boot. It is created by the first request.
    EXPECT_FALSE(plant.task("Krx10VdgTask"));
    document(10);
    EXPECT_EQ(plant.task("Krx10VdgTask").value().priority, 9U);
    // Lets the task finish its work, so that the block count below is not disturbed by it.
    plant.run_for(1ms);

    const size_t blocks = plant.heap().blocks();
    std::array<krx::VdgMotionActionRec, 22> records{};
    size_t taken = 0;
    // The loop stops one short of the array, so the last record stays unused for the refused
    // request even if the queue were to take more than expected.
    while (taken < records.size() - 1 && request(2, 0, records[taken]) == 0) {
        // The status is still busy when the request returns, because the task has had no chance to
        // run.
        EXPECT_EQ(records[taken++].status, krx::VdgStatus{1});
    }
    EXPECT_EQ(taken, 20U);
    // Queuing 20 requests must not allocate anything in the context of the caller.
    EXPECT_EQ(plant.heap().blocks(), blocks);

    krx::VdgMotionActionRec& refused = records.back();
    EXPECT_EQ(request(2, 0, refused), 25205U);
    EXPECT_EQ(refused.status, krx::VdgStatus{0});
    EXPECT_EQ(refused.output.address, nullptr);
    // The data is little-endian: action 2 in four bytes, then the error number 0x7FE2, which is
    // 32738.
    EXPECT_EQ(net_trace(65453).back().data, (Data{2, 0, 0, 0, 0xE2, 0x7F}));

    // This is the last request that was queued, so its end shows that the queue has been worked
    // off. The records must stay in place until then, since the results are written into them.
    plant.await([&] { return records[19].status == krx::VdgStatus{0}; }, 1s);
    EXPECT_NE(records[19].output.length, 0U);
    EXPECT_EQ(entry()(0, krx::VdgAction{2}, nullptr), 10729U);
}

TEST_F(DiagnosticsInterface, AFailureIsAnsweredWithADatedErrorList) {
    plant.boot({.drives = 1});
    // Two seconds before the end of 29 February 2024, so the date in the answer also checks the
    // leap year.
    plant.clock().set_real_time(1'709'251'198s + 250ms);
    Answer answer = ask(13);
    EXPECT_EQ(answer.status, -1);
    EXPECT_EQ(answer.output, "");

    const size_t fraction = answer.error.find(":58.25");
    ASSERT_NE(fraction, std::string::npos) << answer.error;
    // The clock goes on while the request is handled, so the digits after .25 are not fixed. The
    // text found is six characters long, and the four digits behind it are masked.
    EXPECT_EQ(answer.error.replace(fraction + 6, 4, "xxxx"),
              R"(<VDG_Motion_ErrorList Name=""> <ErrorRecord ParID="0" Number="32767" Text_ParID="")"
              R"( Text_Number="VDG_Motion_Action: Invalid actionID" Text_Info="actionID: 0x0000000D" Acknowledged="")"
              R"( Time="2024-02-29T23:59:58.25xxxx" /> </VDG_Motion_ErrorList>)");
}

TEST_F(DiagnosticsInterface, ChecksCodesIdentsAndInput) {
    plant.boot({.drives = 2});
    // No object list has been built yet, and these actions cannot work without one.
    for (const uint32_t action : {3U, 4U, 11U, 12U, kRelease | 3, kRelease | 4, kRelease | 12}) {
        EXPECT_EQ(ask(action).number(), 32753) << action;
    }
    // Action 12 takes no ident, but the missing list is reported first. With a list, the same
    // mistake gives 32759 below.
    EXPECT_EQ(ask(12, 1).number(), 32753);
    EXPECT_EQ(ask(kRelease | 11).number(), 0);

    const uint32_t first = idents().at(0);
    // The last code is the valid action 2 with an additional bit. It must be refused, so the code
    // may not be reduced to its low bits.
    for (const uint32_t action : {0U, 13U, kRelease, kRelease | 13, 0x4000'0002U}) {
        EXPECT_EQ(ask(action).number(), 32767) << action;
    }
    // Actions 3 and 4 are left out because they are the ones that accept an ident. Releasing
    // without an ident succeeds even where there is no output to release.
    for (const uint32_t action : {1, 2, 5, 6, 7, 8, 9, 10, 11, 12}) {
        EXPECT_EQ(ask(action, first).number(), 32759) << action;
        EXPECT_EQ(ask(kRelease | action, first).number(), 32759) << action;
        const Answer released = ask(kRelease | action);
        EXPECT_EQ(released.number(), 0) << action;
        EXPECT_EQ(released.output, "");
    }
    // An ident has to match exactly, and values close to a valid one are refused. The answer is
    // not 32753, so the object list has outlived the release of its document above.
    for (const uint32_t ident : {1U, first - 20, first + 4, first + 40, 0xFFFF'FFFFU}) {
        for (const uint32_t action : {3U, kRelease | 4}) EXPECT_EQ(ask(action, ident).number(), 32758) << ident;
    }
    // The input is checked in steps, each with its own number: no address, no length, no element,
    // and an element of another name.
    for (const uint32_t action : {1, 6, 7}) {
        EXPECT_EQ(ask_with(action, 0, {nullptr, 0}).number(), 32766);
        EXPECT_EQ(ask_with(action, 0, {"<A/>", 0}).number(), 32765);
        EXPECT_EQ(ask(action, 0, "no element <").number(), 32763);
        EXPECT_EQ(ask(action, 0, "<VDG_Motion_Other/>").number(), 32762);
    }
}

TEST_F(DiagnosticsInterface, TracesOnlyFailuresByDefault) {
    plant.boot({.drives = 1});
    document(2);
    ask(0x0102'0304);
    EXPECT_THAT(net_trace(65454), IsEmpty());
    EXPECT_THAT(net_trace(65451), IsEmpty());
    // The successful action 2 leaves no record here, so the single one belongs to the unknown
    // code.
    ASSERT_EQ(net_trace(65453).size(), 1U);
    EXPECT_EQ(net_trace(65453)[0].ident, 6000U);
    // The code 0x01020304 with its low byte first, followed by 0x7FFF, which is 32767.
    EXPECT_EQ(net_trace(65453)[0].data, (Data{4, 3, 2, 1, 0xFF, 0x7F}));
    EXPECT_EQ(net_trace(183).back().data, (Data{0xFF, 0x7F, 0, 0, 0, 0}));
}

TEST_F(DiagnosticsInterface, TracesEveryActionUnderItsAxisOnRequest) {
    // The setting has to be in the project before the boot to take effect.
    plant.project.manager().with("NcManCtrl", "100000");
    plant.boot({.drives = 1, .channels = 2});
    document(3, idents().at(1));
    for (const uint16_t code : {65454, 65451}) {
        const std::vector<TraceRecord> records = net_trace(code);
        // The first record comes from idents(), which asks for all axes, and the second from the
        // document of one axis. Its channel 1 is the second channel, counted from 0.
        ASSERT_EQ(records.size(), 2U);
        EXPECT_EQ(records[0].ident, 6000U);
        EXPECT_NE(records[1].ident, 6000U);
        EXPECT_EQ(records[1].value(), 3U);
        EXPECT_EQ(records[1].extra, 1);
        EXPECT_EQ(records[1].channel, 1);
    }
}

TEST(DiagnosticsInitError, AnswersEveryRequestAndIsLoggedOnce) {
    const struct {
        const char* function;
        int number;
        const char* cause;
        const char* effect;
    } rows[] = {
        {"siosClockGetTime", 32752, "VDG Motion: siosClockGetTime()", "VDG Motion: YT function missing"},
        {"DT_TO_DTStructure", 32752, "VDG Motion: DT_TO_DTStructure()", "VDG Motion: YT function missing"},
        {"RtkDeleteTask", 32742, "Error of RtkDeleteTask(): ", "Error deleting VDG Motion Task"},
        {"RtkDeleteFifo", 32740, "Error of RtkDeleteFifo(): ", "Error deleting VDG Motion Fifo"},
        {"RtkCreateFifo", 32739, "Error of RtkCreateFifo(): 25202", "Error creating VDG Motion Fifo"},
        {"RtkCreateTask", 32741, "Error of RtkCreateTask(): 25202", "Error creating VDG Motion Task"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.function);
        DiagnosticsRig rig;
        // A function has to be hidden before the manager is loaded, whereas the failing calls are
        // arranged after it. They then strike at the first request and not during the start-up.
        if (row.number == 32752) rig.plant.symbols().hide(row.function);
        rig.plant.load_manager({.drives = 1});
        RtkIdent stale = 0;
        // The FIFO and the task created here carry the names that the diagnostics use, so the
        // first request finds leftovers to delete. Without them, the two rows with a failing
        // deletion would have nothing to fail on.
        ASSERT_EQ(RtkCreateFifo("Krx10VdgFifo", 16, 0, &stale), 0U);
        rig.plant.spawn("Krx10VdgTask", 5, [] { sim::sleep(100s); });
        // Removes what the start-up has logged, so that the checks below see the entries of the
        // requests alone.
        rig.plant.error_log().clear();
        if (row.number != 32752) rig.plant.faults().fail(row.function);

        // Code 13 is invalid, but the failed initialisation is reported before the code is looked
        // at. Both requests are answered and traced, while the log keeps one pair of entries.
        for (const uint32_t action : {2, 13}) {
            const Answer answer = rig.ask(action);
            EXPECT_EQ(answer.number(), row.number);
            EXPECT_THAT(answer.error, HasSubstr(R"x((see Logger)" Text_Info="" Acknowledged="" Time="" />)x"));
        }
        EXPECT_THAT(rig.log_texts(), ElementsAre(testing::StartsWith(row.cause), row.effect));
        EXPECT_EQ(rig.plant.error_log().at(0).number, 10560U);
        EXPECT_EQ(rig.net_trace(65453).size(), 2U);
    }
}

TEST_F(DiagnosticsInterface, ExitEndsTheTaskThenCallsTheExitFunction) {
    struct Seen {
        sim::Plant& plant;
        std::vector<bool> task_existed;
    } seen{plant};
    // The function is passed on as a plain address, so it cannot capture anything and reaches the
    // test's data through its argument.
    const krx::VdgExitFunction function = [](void* argument) {
        auto& by = *static_cast<Seen*>(argument);
        by.task_existed.push_back(by.plant.task("Krx10VdgTask").has_value());
    };
    // The function is written in hexadecimal with single quotes and its argument in decimal with
    // double quotes, so one request covers both notations.
    const std::string given = " PtrFunction='" + hex(reinterpret_cast<const void*>(function)) + "'";
    const std::string argument = " PtrFunctionPar=\"" + std::to_string(reinterpret_cast<uintptr_t>(&seen)) + "\"";
    const auto define = [&](const std::string& attributes) {
        return ask(1, 0, "<VDG_Motion_DefineExitFunction" + attributes + "/>").number();
    };

    plant.boot({.drives = 1});
    // Both attributes are required, and each has its own number when it is missing. Their order is
    // free, and an unknown one is ignored.
    EXPECT_EQ(define(given), 32760);
    EXPECT_EQ(define(argument), 32761);
    EXPECT_EQ(define(argument + " Other='1'" + given), 0);
    // Taken before the error list is requested, so that its output counts as additional memory in
    // the comparison after unloading.
    const size_t blocks = plant.heap().blocks();
    document(4, idents().at(0));

    plant.manager_module().exit();
    // One entry shows that the function was called exactly once, and false that the task had
    // already gone by then.
    EXPECT_THAT(seen.task_existed, ElementsAre(false));
    EXPECT_THAT(plant.kernel_objects(), testing::Contains("Krx10VdgFifo"));
    krx::VdgMotionActionRec record{};
    // The pointer to the entry is still held, but a request after the exit is refused and not
    // queued.
    EXPECT_EQ(request(2, 0, record), 10650U);

    plant.manager_module().unload();
    // Unloading must at least give back the document that was still held at the exit.
    EXPECT_LE(plant.heap().blocks(), blocks);
}

TEST_F(DiagnosticsInterface, IsNotInstalledAfterAnInitError) {
    RtkIdent taken = 0;
    // Occupies the name of a FIFO before the manager is loaded, which makes its initialisation
    // fail.
    ASSERT_EQ(RtkCreateFifo("Krx10MsgFifo", 16, 0, &taken), 0U);
    plant.load_manager({.drives = 1});
    krx::VdgMotionActionRec record{};
    // The entry is still handed out, otherwise the rig would throw, but it refuses the request.
    EXPECT_EQ(request(2, 0, record), 10720U);
    EXPECT_EQ(library().ncalloc(0x8000, 1, 11, 2).result, krx::NcIfResult{10703});
}

}  // namespace
}  // namespace test
