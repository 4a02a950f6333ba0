// The NC link, as a commissioning tool uses it: it finds the table, places requests in the objects' test blocks and
// takes axes into exclusive mode while the application holds on to its own structures.
#include "platform/system.h"
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using krx::NcAction;
using krx::NcAxisStruct;
using krx::NcExclusiveRequest;
using krx::NcExclusiveStatus;
using krx::NcSubject;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

/// What the tool knows of the manager: the link header that the entry record leads to, and the table behind it.
class Tool {
public:
    explicit Tool(sim::Plant& plant) : plant_(plant) {}

    krx::NcLinkHeader& header() const { return *static_cast<krx::NcLinkHeader*>(plant_.entry_record()->link_header); }
    krx::NcLinkTableHead& table() const {
        return *reinterpret_cast<krx::NcLinkTableHead*>(krx::load_le<uint32_t>(header().table.data()));
    }
    std::span<krx::NcLinkEntry> entries() const {
        return {reinterpret_cast<krx::NcLinkEntry*>(&table() + 1), table().object_count};
    }
    static void* structure_of(const krx::NcLinkEntry& entry) {
        return reinterpret_cast<void*>(krx::load_le<uint32_t>(entry.structure.data()));
    }

    /// The structure that the tool is to work on, as the application's structure names it.
    static NcAxisStruct& work_structure(const NcAxisStruct& axis) {
        return *static_cast<NcAxisStruct*>(axis.test.work_structure);
    }

    /// Takes the axis into exclusive mode, and returns the copy that the manager now drives in its place.
    NcAxisStruct& enter(NcAxisStruct& axis) const {
        axis.test.exclusive_request = NcExclusiveRequest::Enter;
        plant_.await([&] { return axis.test.work_structure != nullptr; }, 1s);
        NcAxisStruct& copy = work_structure(axis);
        plant_.await([&] { return copy.test.exclusive_status == NcExclusiveStatus::On; }, 1s);
        return copy;
    }

    /// Gives the axis back, and waits until the application's structure says so.
    void leave(NcAxisStruct& copy, const NcAxisStruct& axis) const {
        copy.test.exclusive_request = NcExclusiveRequest::Leave;
        plant_.await([&] { return axis.test.exclusive_status == NcExclusiveStatus::Off; }, 2s);
    }

    /// An NC action through the test block; its result once it is no longer requested, or after a second.
    uint16_t act(krx::NcTestBlock& test, NcSubject subject, NcAction action) const {
        test.subject = static_cast<uint16_t>(subject);
        test.action = static_cast<uint16_t>(action);
        test.action_result = 0xFFFF;
        test.action_request = 1;
        static_cast<void>(plant_.run_until([&] { return test.action_request == 0; }, 1s));
        return test.action_result;
    }

private:
    sim::Plant& plant_;
};

class NcLink : public DriveTest {
protected:
    /// An axis of the application, switched on and homed.
    motion::Axis ready_axis(uint8_t node) {
        constexpr auto kOk = krx::NcIfResult::Ok;
        const motion::Axis axis = use_axis(node);
        plant.await([&] { return axis.init() == kOk; }, 1s);
        plant.await([&] { return axis->global.initialised != 0; }, 1s);
        plant.await([&] { return axis.switch_on() == kOk; }, 1s);
        plant.await([&] { return axis->controller.on != 0; }, 1s);
        plant.await([&] { return axis.home(0) == kOk; }, 1s);
        plant.await([&] { return axis->homing.done != 0 && axis.standing(); }, 1s);
        return axis;
    }

    /// The operating system's ticks of 10 ms that pass until the condition holds, within 10 s.
    uint32_t ticks_until(const std::function<bool()>& condition) {
        const uint32_t start = GetRpsAnchorAddress(0)->tick_count;
        EXPECT_TRUE(plant.run_until(condition, 10s));
        return GetRpsAnchorAddress(0)->tick_count - start;
    }

    Tool tool{plant};
};

TEST_F(NcLink, PublishesATableOfEveryObject) {
    plant.boot({.drives = 2});
    const auto* header = reinterpret_cast<const uint8_t*>(&tool.header());
    EXPECT_THAT(std::span(header + 14, 4), ElementsAre(0x98, 0xBA, 0xDC, 0xFE));
    EXPECT_EQ(tool.table().object_count, 20);
    EXPECT_EQ(tool.table().init_error, 0);

    const krx::NcLinkEntry& second_drive = tool.entries()[9];
    EXPECT_EQ(second_drive.type, krx::NcObjType::Axis);
    EXPECT_EQ(second_drive.node, 2);
    EXPECT_EQ(second_drive.drive_kind, krx::NcDriveKind{0x8001});
    EXPECT_EQ(Tool::structure_of(second_drive), &axis(2));
    EXPECT_EQ(tool.entries()[13].type, krx::NcObjType::VirtualAxis);
    EXPECT_EQ(tool.entries()[18].type, krx::NcObjType::Trace);
    EXPECT_EQ(tool.entries()[18].drive_kind, krx::NcDriveKind{0});
    EXPECT_EQ(tool.entries()[19].type, krx::NcObjType::Manager);

    // The tool shows the interface's information records: their idents are marked.
    const auto role_of = [&](uint32_t ident) {
        for (const auto& entry : manager().trace.entries()) {
            if (entry.ident == ident) return static_cast<int>(entry.role);
        }
        return -1;
    };
    EXPECT_EQ(role_of(1'006'000), 1);
    EXPECT_EQ(role_of(1'006'002), 1);
    EXPECT_EQ(role_of(1'006'510), 1);
    EXPECT_EQ(role_of(1'001'286), 2);
}

TEST_F(NcLink, TellsWhyThereIsNoTableAndAnswersTheToolsRequestOnce) {
    sim::Module& module = plant.open_manager({.drives = 1});
    ASSERT_EQ(module.init(0), 0);
    plant.faults().fail("SM_malloc");
    ASSERT_EQ(module.init(1), 0);
    EXPECT_EQ(tool.header().result, 10901);
    EXPECT_NE(tool.header().status, 0);
    EXPECT_THAT(tool.header().table, ElementsAre(0, 0, 0, 0));

    tool.header().request = 1;
    plant.await([&] { return tool.header().request == 0; }, 5s);
    EXPECT_EQ(tool.header().result, 10901);
    plant.run_for(100ms);
    EXPECT_FALSE(manager().link_init_posted);
}

TEST_F(NcLink, ATableRequestThatCannotBePassedOnIsAnsweredAndTheNextIsTaken) {
    sim::Module& module = plant.open_manager({.drives = 1});
    ASSERT_EQ(module.init(0), 0);
    plant.faults().fail("SM_malloc");
    ASSERT_EQ(module.init(1), 0);
    ASSERT_EQ(tool.header().result, 10901);
    // Until the drives run, the NC application task posts to the idle task too.
    plant.await([&] { return plant.manager_status().startup.done == 1; }, 10s);

    plant.faults().fail("RtkWriteFifo");
    tool.header().request = 1;
    plant.await([&] { return tool.header().request == 0; }, 1s);
    EXPECT_EQ(tool.header().result, 10906);
    EXPECT_EQ(tool.header().status, RTK_E_FULL);

    // This one reaches the idle task, and is answered with what became of it: there is memory for the table now.
    tool.header().request = 1;
    plant.await([&] { return tool.header().request == 0; }, 1s);
    EXPECT_EQ(tool.header().result, 0);
    EXPECT_EQ(tool.header().status, 0);
    ASSERT_THAT(tool.header().markers, ElementsAre(0x98, 0xBA, 0xDC, 0xFE));
    EXPECT_EQ(tool.table().object_count, 11);
}

TEST_F(NcLink, DrivesACopyOfAnExclusiveAxisAndGivesTheApplicationItsStatusBack) {
    plant.boot({.drives = 1});
    const motion::Axis application = use_axis(1);
    NcAxisStruct& own = *application;

    NcAxisStruct& copy = tool.enter(own);
    ASSERT_NE(&copy, &own);
    EXPECT_EQ(copy.test.exclusive_request, NcExclusiveRequest::None);
    EXPECT_EQ(own.test.exclusive_status, NcExclusiveStatus::Busy);
    EXPECT_THAT(log_texts(), Contains(HasSubstr("NC Test Exclusive Mode ON")));

    // The tool commands the copy; the application's structure is not driven.
    EXPECT_EQ(tool.act(copy.test, NcSubject::Global, NcAction::Init), 0);
    plant.await([&] { return copy.global.initialised != 0; }, 1s);
    EXPECT_EQ(tool.act(copy.test, NcSubject::Controller, NcAction::SwitchOn), 0);
    plant.await([&] { return copy.controller.on != 0; }, 1s);
    EXPECT_EQ(own.controller.on, 0);
    EXPECT_EQ(own.global.initialised, 0);

    tool.leave(copy, own);
    EXPECT_EQ(&axis(1), &own);
    EXPECT_EQ(own.controller.on, 1);
    EXPECT_EQ(own.global.initialised, 1);
    EXPECT_THAT(log_texts(), Contains("Axis1: NC Test Exclusive Mode OFF"));

    // The application commands its axis again, and the copy is free for the next one.
    plant.await([&] { return application.switch_off() == krx::NcIfResult::Ok; }, 1s);
    plant.await([&] { return own.controller.on == 0; }, 1s);
    EXPECT_EQ(&tool.enter(own), &copy);
}

TEST_F(NcLink, TellsOfAnUnnamedAxisByItsInterfaceNodeAndChannel) {
    // A name that fills its whole field, so that none of it may be lost on the way to the log.
    const std::string interface(32, 'x');
    plant.add_network({.name = interface});
    plant.boot({.drives = 1});
    NcAxisStruct& own = *use_axis(1);
    own.header.name = {};

    NcAxisStruct& copy = tool.enter(own);
    EXPECT_THAT(log_texts(), Contains(interface + ".ST1_Axis1: NC Test Exclusive Mode ON"));
    tool.leave(copy, own);
    EXPECT_THAT(log_texts(), Contains(interface + ".ST1_Axis1: NC Test Exclusive Mode OFF"));
}

TEST_F(NcLink, LeavingDuringAMovementStopsTheAxis) {
    plant.boot({.drives = 1});
    const motion::Axis application = ready_axis(1);
    NcAxisStruct& own = *application;
    NcAxisStruct& copy = tool.enter(own);

    copy.basis_move.target = 1'000'000;
    copy.basis_move.speed1 = copy.basis_move.speed2 = 2000;
    EXPECT_EQ(tool.act(copy.test, NcSubject::DiscreteMove1, NcAction::InitAndStart), 0);
    plant.await([&] { return copy.monitor.speed == 2000; }, 1s);

    tool.leave(copy, own);
    EXPECT_EQ(own.move.kind, krx::NcMoveKind::Standstill);
    EXPECT_EQ(own.controller.on, 1);
    EXPECT_EQ(own.homing.done, 1);
    EXPECT_GT(own.monitor.position, 0);
    EXPECT_LT(own.monitor.position, 1'000'000);
    plant.run_for(100ms);
    EXPECT_EQ(own.monitor.speed, 0);
    for (const krx::NcObj& object : drive_record(1).objects) EXPECT_FALSE(object.access.exclusive);
}

TEST_F(NcLink, LeavingWithoutAbortLetsTheMovementGoOn) {
    plant.boot({.drives = 2});
    const auto start = [&](NcAxisStruct& driven) {
        driven.test_options.no_move_abort = 1;
        driven.basis_move.target = 1'000'000;
        driven.basis_move.speed1 = driven.basis_move.speed2 = 2000;
        EXPECT_EQ(tool.act(driven.test, NcSubject::DiscreteMove1, NcAction::InitAndStart), 0);
        plant.await([&] { return driven.monitor.speed == 2000; }, 1s);
    };
    const motion::Axis first = ready_axis(1);
    const motion::Axis second = ready_axis(2);
    NcAxisStruct& own = *first;
    NcAxisStruct& copy = tool.enter(own);
    start(copy);
    NcAxisStruct& in_place = *second;
    in_place.test_options.work_in_place = 1;
    in_place.test.exclusive_request = NcExclusiveRequest::Enter;
    plant.await([&] { return in_place.test.exclusive_status == NcExclusiveStatus::On; }, 5s);
    start(in_place);

    // The copy is given back at once; working in place, the tool still waits its time, though the axis moves.
    copy.test.exclusive_request = NcExclusiveRequest::Leave;
    in_place.test.exclusive_request = NcExclusiveRequest::Leave;
    plant.await([&] { return own.test.exclusive_status == NcExclusiveStatus::Off; }, 1s);
    EXPECT_EQ(own.move.kind, krx::NcMoveKind::BasisMove);
    EXPECT_EQ(in_place.test.exclusive_status, NcExclusiveStatus::Busy);
    plant.run_for(3800ms);
    EXPECT_EQ(in_place.test.exclusive_status, NcExclusiveStatus::Busy);
    plant.await([&] { return in_place.test.exclusive_status == NcExclusiveStatus::Off; }, 1s);
    EXPECT_EQ(in_place.test.exclusive_request, NcExclusiveRequest::None);
    EXPECT_EQ(in_place.monitor.speed, 2000);
    EXPECT_EQ(own.monitor.speed, 2000);
}

TEST_F(NcLink, TakesABusyRequestAgainAndTellsOfEveryHandOver) {
    plant.boot({.drives = 1});
    static_cast<void>(library().drive_module({.node = 1}).value());
    krx::NcModuleStruct& module = drive_module(1);
    krx::NcTestBlock& test = module.test;
    ASSERT_EQ(module.message.text.lines, 0);  // No room for a text: the request answers busy.

    plant.faults().fail("RtkWriteFifo");
    test.subject = static_cast<uint16_t>(NcSubject::Message);
    test.action = static_cast<uint16_t>(NcAction::Text);
    test.action_request = 1;
    plant.await([&] { return tool.table().handover_error == 10906; }, 1s);
    EXPECT_NE(tool.table().fifo_status, 0);
    EXPECT_EQ(test.action_request, 1);

    plant.await([&] { return test.action_request == krx::NcTestBlock::kRequestAgain; }, 1s);
    EXPECT_EQ(test.action_result, 1);
    EXPECT_EQ(tool.table().handover_error, 0);
    EXPECT_EQ(tool.table().fifo_status, 0);
    plant.run_for(100ms);
    EXPECT_EQ(test.action_request, krx::NcTestBlock::kRequestAgain);

    module.message.text.lines = 1;
    plant.await([&] { return test.action_request == 0; }, 1s);
    EXPECT_EQ(test.action_result, 0);
}

TEST_F(NcLink, RefusesAnActionOnAStructureThatDoesNotLeadBackToItsObject) {
    plant.boot({.drives = 1});
    static_cast<void>(library().drive_module({.node = 1}).value());
    krx::NcModuleStruct& module = drive_module(1);
    const krx::NcObj& object = *module.header.object;
    module.header.object = nullptr;  // As an application's variable with an initial value leaves it.
    plant.drive(1).clear_requests();

    EXPECT_EQ(tool.act(module.test, NcSubject::Trace, NcAction::Stop), 0);
    EXPECT_THAT(error_records_of(object), ElementsAre(ErrorRecord{32240}));
    plant.run_for(100ms);
    EXPECT_THAT(plant.drive(1).requests(), IsEmpty());
    EXPECT_EQ(object.command.busy, 0);

    // The error that tells of it can still be acknowledged.
    EXPECT_EQ(tool.act(module.test, NcSubject::Message, NcAction::Acknowledge), 0);
    EXPECT_THAT(error_records_of(object), IsEmpty());
}

TEST_F(NcLink, HasTenCopiesAndCommandsOnlyExclusiveAxes) {
    plant.boot({.drives = 4, .channels = 3});
    std::vector<NcAxisStruct*> axes;
    for (uint8_t node = 1; node <= 4; ++node) {
        for (uint8_t channel = 1; channel <= 3; ++channel) axes.push_back(&*use_axis(node, channel));
    }
    for (size_t index = 0; index < 11; ++index) axes[index]->test.exclusive_request = NcExclusiveRequest::Enter;
    plant.run_for(2s);
    for (size_t index = 0; index < 10; ++index) {
        EXPECT_EQ(Tool::work_structure(*axes[index]).test.exclusive_status, NcExclusiveStatus::On) << index;
    }
    EXPECT_EQ(axes[10]->test.exclusive_status, NcExclusiveStatus{10911});
    EXPECT_EQ(axes[10]->test.exclusive_request, NcExclusiveRequest{0xFFFF});

    // An action on an axis that the tool does not have is refused, and stays requested.
    krx::NcTestBlock& test = axes[11]->test;
    for (int round = 0; round < 2; ++round) {
        test.subject = static_cast<uint16_t>(NcSubject::Controller);
        test.action = static_cast<uint16_t>(NcAction::SwitchOn);
        test.action_result = 0;
        test.action_request = 1;
        plant.await([&] { return test.action_result != 0; }, 1s);
        EXPECT_EQ(test.action_result, 10910);
        EXPECT_EQ(test.action_request, 1);
    }
    EXPECT_EQ(axes[11]->controller.on, 0);
}

// "More than 400 ticks": the link task looks once a tick, in class 3 of 10 ms, so the wait ends at its 401st look after
// the start, both ways.
TEST_F(NcLink, ATimeIsWaitedForWhenTheToolWorksOnTheApplicationsStructure) {
    plant.boot({.drives = 1});
    NcAxisStruct& own = *use_axis(1);
    own.test_options.work_in_place = 1;
    own.test.exclusive_request = NcExclusiveRequest::Enter;
    plant.await([&] { return own.test.exclusive_status == NcExclusiveStatus::Busy; }, 1s);
    EXPECT_EQ(&Tool::work_structure(own), &own);
    EXPECT_EQ(ticks_until([&] { return own.test.exclusive_status == NcExclusiveStatus::On; }), 401U);
    EXPECT_EQ(own.test.exclusive_request, NcExclusiveRequest::None);

    EXPECT_EQ(tool.act(own.test, NcSubject::Global, NcAction::Init), 0);
    plant.await([&] { return own.global.initialised != 0; }, 1s);

    own.test.exclusive_request = NcExclusiveRequest::Leave;
    plant.await([&] { return own.test.exclusive_status == NcExclusiveStatus::Busy; }, 1s);
    EXPECT_EQ(ticks_until([&] { return own.test.exclusive_status == NcExclusiveStatus::Off; }), 401U);
    EXPECT_EQ(own.test.exclusive_request, NcExclusiveRequest::None);
    EXPECT_EQ(&axis(1), &own);
}

TEST_F(NcLink, TakesRequestsThatTwoObjectsGetAtOnceAndTheSameRequestAgain) {
    plant.boot({.drives = 2});
    std::vector<krx::NcTestBlock*> tests;
    for (const uint8_t node : {1, 2}) {
        static_cast<void>(library().drive_module({.node = node}).value());
        tests.push_back(&drive_module(node).test);
    }
    plant.run_for(10ms);
    for (krx::NcTestBlock* test : tests) {
        test->subject = static_cast<uint16_t>(NcSubject::Message);
        test->action = static_cast<uint16_t>(NcAction::Acknowledge);
        test->action_result = 0xFFFF;
        test->action_request = 1;
    }
    EXPECT_TRUE(plant.run_until([&] { return tests[0]->action_request == 0 && tests[1]->action_request == 0; }, 1s));
    EXPECT_EQ(tests[0]->action_result, 0);
    EXPECT_EQ(tests[1]->action_result, 0);

    EXPECT_EQ(tool.act(*tests[1], NcSubject::Message, NcAction::Acknowledge), 0);
    EXPECT_EQ(tests[1]->action_request, 0);
}

}  // namespace
}  // namespace test
