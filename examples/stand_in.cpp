// The first scene: what the stand-in controller does before any module is loaded.
#include "examples/scene.h"
#include "sim/kernel/controller.h"

namespace {

using namespace std::chrono_literals;

void play(const std::filesystem::path& /*out*/) {
    sim::Controller controller;
    // Both programs are empty, as only their number of runs counts here. They are added before the
    // sleep so that they can run all through it.
    const CypHandle fast = controller.add_program(1, [] {});
    const CypHandle slow = controller.add_program(3, [] {});

    // The 10 s pass in virtual time. The counts are read after the sleep, so they cover all of it.
    controller.call([] { RtkSleepTaskUsec(sim::to_microseconds(10s)); });

    demo::say("A task slept for %d s of virtual time.", static_cast<int>(controller.now() / 1s));
    demo::say("Meanwhile a PLC program in task class 1 ran %u times, and one in task class 3 ran %u times.",
              controller.program(fast).runs, controller.program(slow).runs);
}

const demo::Scene scene{0, "stand-in", "The stand-in controller runs tasks and PLC programs in virtual time", play};

}  // namespace
