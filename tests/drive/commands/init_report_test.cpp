// The PLCopen library hears how an initialisation ended from the object's init report. Each run ends with exactly one
// of its two bytes, whatever the run before it left there, and shows neither while it runs.
#include <utility>

#include "tests/drive/commands/command_rig.h"
#include "tests/drive/support/limit_table.h"

namespace test {
namespace {

using krx::NcIfResult;

/// The done and error bytes that the caller of an initialisation watches.
using Ends = std::pair<uint8_t, uint8_t>;

constexpr Ends kNotEnded{0, 0};
constexpr Ends kDone{1, 0};
constexpr Ends kFailed{0, 1};

/// The report's own done byte, for the commands whose caller reads it there.
constexpr uint16_t kReportDone = 0;
/// Byte 784 of the axis structure: the drive has the movement option.
constexpr uint16_t kMoveOptionDone = 784;
/// Byte 324 of the axis structure: the group of the digital inputs is initialised.
constexpr uint16_t kDigitalInputsDone = 324;

/// A drive error that refuses a request.
constexpr uint16_t kRefusal = 77;
/// Long enough to look at the caller's bytes while the drive still holds the answer, and well inside the time-out.
constexpr uint32_t kHeldCycles = 3;

/// A command that reports through the init report.
struct InitCommand {
    const char* name;
    uint16_t subject;
    uint16_t action;
    uint16_t first_request;  ///< What the drive is made to refuse, to answer late or to leave unanswered.
    uint16_t done_byte;      ///< Where its caller reads the success: `kReportDone` or an offset in the axis structure.
};

void PrintTo(const InitCommand& command, std::ostream* out) {
    *out << command.name;
}

const InitCommand kInitCommands[] = {
    {"SimulationOn", 150, 258, 110, kReportDone},
    {"SimulationOff", 150, 259, 110, kReportDone},
    {"SimulationCommand", 150, 1282, 110, kReportDone},
    {"SimulationRead", 150, 265, 664, kReportDone},
    {"SimulationInit", 150, 512, 664, kReportDone},
    {"SimulationInitAndOn", 150, 770, 664, kReportDone},
    {"MoveOption", 137, 512, 416, kMoveOptionDone},
    // A group row, which has always started with both bytes clear.
    {"DigitalInputsGroup", 102, 512, 186, kDigitalInputsDone},
};

class InitRig : public CommandRig {
public:
    explicit InitRig(const InitCommand& command) : CommandRig(false, true), command_(command) {}

    Ends ends() const {
        const krx::InitReport& report = object->header.object->work.init_report;
        const bool done = command_.done_byte == kReportDone ? report.done : bytes()[command_.done_byte] != 0;
        return {done ? 1 : 0, report.error ? 1 : 0};
    }

    void run_good() {
        run(command_.subject, command_.action);
        ASSERT_EQ(ends(), kDone);
    }

    void run_refused() {
        drive().faults.refuse(command_.first_request, kRefusal);
        run(command_.subject, command_.action);
        object.take_errors();
        ASSERT_EQ(ends(), kFailed);
    }

    /// Starts a run whose first answer the drive holds back, or never gives, and returns once it has the request.
    void start_held(bool answered) {
        drive().clear_requests();
        if (answered) {
            drive().faults.delay(command_.first_request, kHeldCycles);
        } else {
            drive().faults.drop_answer(command_.first_request, sim::kAlways);
        }
        ASSERT_EQ(start(command_.subject, command_.action), NcIfResult::Ok);
        await_request(command_.first_request);
    }

    /// Waits as the caller does, for one of the bytes; once the command has gone, nothing may change them.
    void expect_end(Ends expected) {
        ASSERT_TRUE(plant.run_until([&] { return ends() != kNotEnded; }, 10s)) << "the caller still waits";
        EXPECT_EQ(ends(), expected);
        settle();
        EXPECT_EQ(ends(), expected) << "after the command has gone";
        if (expected == kDone) {
            EXPECT_THAT(errors_of(*object), testing::IsEmpty());
        }
        drive().faults.clear();
    }

    /// Restarts the drive from its axis.
    void restart() const { ASSERT_EQ(object.action(krx::NcSubject{403}, krx::NcAction{512}), NcIfResult::Ok); }

    void await_return() {
        plant.await([&] { return object->network.initialised != 0; }, 10s);
        settle();
    }

private:
    const InitCommand& command_;
};

class InitReports : public testing::TestWithParam<InitCommand> {};

TEST_P(InitReports, AGoodRunAfterAFailedOneEndsWithDoneAlone) {
    InitRig rig(GetParam());
    rig.run_refused();

    rig.start_held(true);
    EXPECT_EQ(rig.ends(), kNotEnded) << "while the drive has the request";
    rig.expect_end(kDone);
}

TEST_P(InitReports, AFailedRunAfterAGoodOneEndsWithTheErrorAlone) {
    InitRig rig(GetParam());
    rig.run_good();

    rig.start_held(false);
    EXPECT_EQ(rig.ends(), kNotEnded) << "while the drive has the request";
    rig.expect_end(kFailed);
}

TEST_P(InitReports, ARunThatARestartDropsEndsWithTheErrorAlone) {
    InitRig rig(GetParam());
    rig.run_good();

    ASSERT_EQ(rig.start(GetParam().subject, GetParam().action), NcIfResult::Ok);
    rig.restart();
    rig.expect_end(kFailed);
    rig.await_return();
    EXPECT_EQ(rig.ends(), kFailed) << "once the drive is back";
}

INSTANTIATE_TEST_SUITE_P(, InitReports, testing::ValuesIn(kInitCommands), RowName{});

}  // namespace
}  // namespace test
