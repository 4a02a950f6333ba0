// Task classes, their programs and the tasks that follow them.
#include <gmock/gmock.h>

#include "platform/heap.h"
#include "sim/kernel/controller.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// Programs are added to task classes and append to story, so one string shows the order of a
// cycle. Dynamic programs take a plain function with a void pointer, so create_dynamic keeps each
// body in its own heap allocation, whose address stays put when the vector grows. Bodies and story
// are declared before the controller and thus outlive the programs that use them.
class TaskClasses : public testing::Test {
protected:
    CypHandle create_dynamic(uint32_t task_class, uint32_t position, std::function<void()> body) {
        bodies.push_back(std::make_unique<std::function<void()>>(std::move(body)));
        const auto entry = [](void* function) { (*static_cast<std::function<void()>*>(function))(); };
        return cypCreateDynamicProg(entry, bodies.back().get(), task_class, position);
    }

    std::string story;
    std::vector<std::unique_ptr<std::function<void()>>> bodies;
    sim::Controller controller;
};

TEST_F(TaskClasses, SubscribersRunFirstThenProgramsByPositionThenSlowerClasses) {
    controller.add_program(2, [&] { story += "2"; });
    // The programs are created out of order on purpose. Positions 0 and 254 enclose the one added
    // by add_program.
    create_dynamic(1, 254, [&] { story += "z"; });
    controller.add_program(1, [&] { story += "p"; });
    create_dynamic(1, 0, [&] { story += "a"; });
    const RtkIdent follower = controller.spawn("follower", 2, [&] {
        while (RtkReceiveTaskEvent(RTK_CURRENT_TASK, 1, RTK_WAIT_FOREVER, nullptr) == RTK_OK) story += "S";
    });
    uint32_t priority = 0;
    const TcSubscription subscription = SubscribeTaskclassYtEvent(1, TC_MOMENT_CYCLE_START, follower, 1, &priority);
    // The follower starts with priority 2. It takes the priority that the subscription reports,
    // which puts it ahead of the programs of class 1.
    RtkSetTaskPriority(follower, priority);

    controller.run_cycles(1, 2);
    EXPECT_EQ(UnsubscribeYtEvent(subscription), TC_OK);
    // After the subscription ends the cycle runs without an S. Class 2 ran once in the two cycles
    // before, hence a single 2.
    controller.run_cycles(1, 1);
    EXPECT_EQ(story, "SapzSapz2apz");
}

TEST_F(TaskClasses, OnlyAProgramIsInACyclicContext) {
    // Evaluated inside a program this gives its class, and in an ordinary task false and class 0.
    const auto where = [] { return std::pair{TcIsCyclicContext(0) != 0, cypGetTcNo(TcGetCurrentProgramId())}; };
    EXPECT_EQ(controller.call_in(3, where), std::pair(true, 3U));
    EXPECT_EQ(controller.call(where), std::pair(false, 0U));
}

TEST_F(TaskClasses, AProgramSuspendsItselfAndDeletingOneWaitsForItsCall) {
    // The program suspends itself in its first call, so its run count stays at 1 however long the
    // controller runs.
    const CypHandle once = create_dynamic(1, 0, [] { cypSuspend(TcGetCurrentProgramId()); });
    const CypHandle slow = create_dynamic(3, 0, [&] {
        sim::spend(3ms);
        story += "returned ";
    });
    // The deleter is urgent enough to cut into the running call of slow, yet the deletion has to
    // wait until that call returns. A single "returned" shows that no further call began.
    controller.spawn("deleter", 244, [&] {
        sim::sleep(11ms);
        cypDeleteDynamicProg(slow);
        story += "deleted";
    });
    controller.run_for(50ms);
    EXPECT_EQ(controller.program(once).runs, 1U);
    EXPECT_EQ(story, "returned deleted");
}

TEST_F(TaskClasses, RemovingAProgramWaitsForWhatIsAttachedToIt) {
    const CypHandle program = controller.add_program(1, [] {});
    controller.run_cycles(1, 2);
    // The attachment is what holds up the removal until the job detaches.
    cypAttach(program);
    controller.spawn("job", 10, [&] {
        sim::sleep(20ms);
        cypDetach(program);
    });
    controller.remove_program(program);
    // Two cycles take 2 ms and the job sleeps for 20 ms more, so the removal returns at 22 ms.
    EXPECT_EQ(controller.now() / 1ms, 22);
    // The count stays at 2 because the program is no longer called while its removal waits. Its
    // record can still be read afterwards.
    EXPECT_EQ(controller.program(program).runs, 2U);
}

TEST_F(TaskClasses, EachProgramHasItsOwnAccount) {
    RtkIdent section = 0;
    RtkCreateCriticalSection(nullptr, &section);
    const CypHandle allocating = controller.add_program(1, [] { tlsf_free(tlsf_malloc(8)); });
    create_dynamic(1, 254, [&] {
        RtkEnterCriticalSection(section);
        RtkLeaveCriticalSection(section);
    });
    // The host holds the section across the first cycle at 1 ms, so the dynamic program has to
    // wait once. The two later cycles find it free.
    RtkEnterCriticalSection(section);
    controller.run_for(1200us);
    RtkLeaveCriticalSection(section);
    controller.run_cycles(1, 2);

    const auto counts = [](const sim::Usage& u) {
        return std::array{u.calls, u.allocations, u.frees, u.locks, u.waits};
    };
    // Three runs with one allocation and one free each make 6 calls. The other program's 6 calls
    // are three entries and three leaves, with one wait.
    EXPECT_THAT(counts(controller.program(allocating).usage), ElementsAre(6, 3, 3, 0, 0));
    EXPECT_THAT(counts(controller.dynamic_program_usage()), ElementsAre(6, 0, 0, 3, 1));
}

TEST(TaskClassInformation, FollowsTheConfiguration) {
    sim::Config config;
    config.task_class(1) = {.cycle = 800us, .tolerance = 400us, .output_displacement = 100us};
    // An empty entry leaves class 2 unconfigured.
    config.task_class(2) = {};
    sim::Controller controller(config);

    uint32_t time = 7;
    EXPECT_EQ(GetTaskclassCycleTime(2, &time), TC_E_NOT_CONFIGURED);
    // The failing query must not touch its output, so the 7 set beforehand remains.
    EXPECT_EQ(time, 7U);
    EXPECT_EQ(cypCreateDynamicProg([](void*) {}, nullptr, 2, 0), 0U);
    EXPECT_EQ(GetTaskclassMaxCycleTime(1, &time), TC_OK);
    // The maximum is the cycle plus its tolerance: 800 + 400 = 1200 us.
    EXPECT_EQ(time, 1200U);

    char name[32];
    EXPECT_EQ(TcInfoGetCycleOutputReleaseDisplacement(TcGetHandle(TcNo2Name(1, name, sizeof name))), 100U);
    // The registry path must give the same displacement as the lookup by handle.
    EXPECT_EQ(YTRegDirectGetLong("CYCLICSYSTEM/TASKCLASSES/TC#1/OutputDisplacement"), 100);
}

}  // namespace
