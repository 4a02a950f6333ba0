// Functions of the motion library, and its cyclic data, in task classes other than the manager's.
#include <algorithm>
#include <array>

#include "tests/drive/transports/transport_rig.h"

namespace test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

/// Calls, by the task class that the hook is told.
using Calls = std::map<int, int>;

krx::TcHookRec counting_into(Calls& calls) {
    return {[](uint8_t task_class, void* argument, krx::TcHookRec* /*hook*/) {
                ++(*static_cast<Calls*>(argument))[task_class];
            },
            &calls};
}

class Hooks : public TransportTest {
protected:
    ~Hooks() override { plant.power_off(); }

    uint16_t install(uint8_t task_class, Calls& calls) {
        krx::NcHookRequest request{.task_class = task_class, .hook = counting_into(calls)};
        const auto entry = library().entry<krx::NcParStructActionEntry>(krx::NcPseudoIndex::ParStructAction);
        EXPECT_TRUE(
            perform([&] { return entry(&manager(), &request, &status, krx::NcSubject{65535}, krx::NcAction{2}, 0); },
                    [&] { return request.result != 65535; }));
        return request.result;
    }

    std::vector<std::string> hook_tasks() {
        std::vector<std::string> names;
        for (const auto& task : plant.tasks()) names.push_back(task.name);
        for (const auto& program : plant.programs()) names.push_back(program.name);
        std::erase_if(names, [](const std::string& name) { return !name.starts_with("Krx10McCyc"); });
        return names;
    }

    krx::err_rec status;
    Calls first;
    Calls second;
};

class HooksAsTasksOrPrograms : public Hooks, public testing::WithParamInterface<bool> {};

TEST_P(HooksAsTasksOrPrograms, EachClassCallsItsFirstFunctionOnceACycleUntilExit) {
    if (!GetParam()) plant.symbols().hide("cypDeleteDynamicProg");
    plant.boot({.drives = 1});
    EXPECT_EQ(install(1, first), 0);
    EXPECT_EQ(install(1, second), 0);
    EXPECT_EQ(install(kManagerClass, second), 0);
    EXPECT_EQ(install(4, second), 0);
    EXPECT_THAT(hook_tasks(), ElementsAre("Krx10McCycTC1", "Krx10McCycTC4"));

    plant.run_cycles(4, 1);
    first = second = {};
    plant.run_cycles(4, 5);
    EXPECT_THAT(first, ElementsAre(Pair(1, 100)));
    EXPECT_THAT(second, ElementsAre(Pair(2, 50), Pair(4, 5)));

    plant.manager_module().exit();
    EXPECT_THAT(hook_tasks(), IsEmpty());
}

// Both requests of a class wait in the idle task's FIFO before it serves the first: the class still gets one task, and
// the function of the first request stays the one that runs.
TEST_P(HooksAsTasksOrPrograms, TwoRequestsPostedTogetherForOneClassInstallOneTaskAndTheFirstFunction) {
    if (!GetParam()) plant.symbols().hide("cypDeleteDynamicProg");
    plant.boot({.drives = 1});
    const auto entry = library().entry<krx::NcParStructActionEntry>(krx::NcPseudoIndex::ParStructAction);
    std::array<krx::NcHookRequest, 4> requests{{{.task_class = 1, .hook = counting_into(first)},
                                                {.task_class = 1, .hook = counting_into(second)},
                                                {.task_class = 4, .hook = counting_into(first)},
                                                {.task_class = 4, .hook = counting_into(second)}}};
    const std::vector<krx::NcIfResult> answers = plant.call_in(kManagerClass, [&] {
        std::vector<krx::NcIfResult> posted;
        for (krx::NcHookRequest& request : requests) {
            posted.push_back(entry(&manager(), &request, &status, krx::NcSubject{65535}, krx::NcAction{2}, 0));
        }
        return posted;
    });
    EXPECT_THAT(answers, testing::Each(krx::NcIfResult::Ok));
    ASSERT_TRUE(plant.run_until(
        [&] { return std::ranges::none_of(requests, [](const auto& request) { return request.result == 65535; }); },
        5s));
    for (const krx::NcHookRequest& request : requests) EXPECT_EQ(request.result, 0);
    EXPECT_THAT(hook_tasks(), ElementsAre("Krx10McCycTC1", "Krx10McCycTC4"));

    plant.run_cycles(4, 1);
    first = second = {};
    plant.run_cycles(4, 2);
    EXPECT_THAT(first, ElementsAre(Pair(1, 40), Pair(4, 2)));
    EXPECT_THAT(second, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Hooks, HooksAsTasksOrPrograms, testing::Bool());

TEST_F(Hooks, AClassThatCannotBeServedIsReportedAndCanBeTriedAgain) {
    plant.boot({.drives = 1});
    for (const auto& [call, error] : {std::pair{"GetTaskclassCycleTime", 32506}, {"cypCreateDynamicProgEx", 32496}}) {
        plant.faults().fail(call);
        EXPECT_EQ(install(1, first), 1);
        EXPECT_EQ(ErrorRecord::of(status).number, error);
        EXPECT_EQ(net_trace(183).back().word(), error);
    }
    EXPECT_THAT(first, IsEmpty());
    EXPECT_EQ(install(1, first), 0);
    plant.run_cycles(1, 2);
    EXPECT_THAT(first, ElementsAre(testing::Key(1)));
}

TEST_F(Hooks, PlcOpenCyclicDataAreExchangedInTheClassThatTheAxisAsksFor) {
    plant.modules().install_library("krx10_mc");
    plant.add_drives({.drives = 3});
    plant.project.object("Axis1").with("PLCopen_CyclicData_TaskClass", "1");
    plant.project.object("Axis3").with("PLCopen_Disabled", "1");
    boot();
    EXPECT_THAT(log_texts(), Contains("Krx10McCycTC1: PLCopen_CyclicData activated"));
    const sim::ChannelVariables& variables = plant.driver().variables;
    EXPECT_EQ(variables.find("%QBPL1.1.12:SINT[20]")->task_class, 1);
    EXPECT_EQ(variables.find("%QBPL1.2.12:SINT[20]")->task_class, kManagerClass);
    EXPECT_EQ(variables.find("%QBPL1.3.12:SINT[20]"), nullptr);
    // Incoming, only the mapped user data: the drive-to-drive block behind them is no concern of the library's.
    const auto* incoming = variables.find("%IBPL1.1.32:SINT[20]");
    ASSERT_NE(incoming, nullptr);
    EXPECT_EQ(incoming->task_class, 1);
    EXPECT_EQ(variables.find("%IBPL1.1.32:SINT[28]"), nullptr);

    manager().hooks.plcopen = counting_into(first);
    krx::PlcOpenCyclicData& data = drive_record(1).channels[0].plcopen;
    data.output[19] = 0xA5;
    std::fill(data.input.begin() + 20, data.input.end(), 0xEE);
    plant.drive(1).channel().user_data_to_send[0] = 0x5A;
    plant.drive(1).channel().user_data_to_send[19] = 0x3C;
    plant.run_cycles(1, 3);
    EXPECT_THAT(first, ElementsAre(Pair(1, 3)));
    EXPECT_EQ(plant.drive(1).channel().user_data_received[19], 0xA5);
    EXPECT_EQ(data.input[0], 0x5A);
    EXPECT_EQ(data.input[19], 0x3C);
    EXPECT_TRUE(std::all_of(data.input.begin() + 20, data.input.end(), [](uint8_t byte) { return byte == 0xEE; }));
}

TEST_F(Hooks, PlcOpenCyclicDataOfAnAxisThatNamesNoClassAreExchangedInTheClassOfItsInterface) {
    plant.modules().install_library("krx10_mc");
    plant.add_drives({.drives = 2});
    plant.project.configuration.powerlink[0].plcopen_task_class = 1;
    plant.project.object("Axis2").with("PLCopen_CyclicData_TaskClass", std::to_string(kManagerClass));
    boot();
    EXPECT_THAT(log_texts(), Contains("Krx10McCycTC1: PLCopen_CyclicData activated"));
    const sim::ChannelVariables& variables = plant.driver().variables;
    EXPECT_EQ(variables.find("%QBPL1.1.12:SINT[20]")->task_class, 1);
    EXPECT_EQ(variables.find("%QBPL1.2.12:SINT[20]")->task_class, kManagerClass);
    EXPECT_THAT(hook_tasks(), ElementsAre("Krx10McCycTC1"));
    EXPECT_THAT(errors_of(axis(1)), IsEmpty());
}

TEST_F(Hooks, ConflictingOrInvalidClassesForCyclicDataStopTheirDrives) {
    plant.add_drives({.drives = 3, .channels = 2, .virtual_axes = true});
    for (const auto& [name, task_class] : {std::pair{"Axis1_2", "2"}, {"VirtualAxis1_2", "3"}, {"Axis2", "4"}}) {
        plant.project.object(name).with("PLCopen_CyclicData_TaskClass", task_class);
    }
    boot();
    EXPECT_THAT(error_records_of(axis(1)), ElementsAre(ErrorRecord{32499, 2}));
    EXPECT_THAT(error_records_of(axis(2)), ElementsAre(ErrorRecord{32498, 3}));
    EXPECT_EQ(axis(3).network.initialised, 1);
    EXPECT_THAT(hook_tasks(), IsEmpty());
}

}  // namespace
}  // namespace test
