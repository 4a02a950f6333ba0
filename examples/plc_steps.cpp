/*
 * Turns calls that return at once into steps that last until something has happened, by running
 * the simulated plant cycle by cycle. The waits all go through cycle_until(), which allows 5 s for
 * each: issue() repeats an action until it is taken, await() watches a flag, and command() does
 * one after the other. Failures end in expect(), so callers get no result to check.
 */
#include "examples/plc_steps.h"

#include <fstream>
#include <string>

#include "examples/scene.h"

namespace demo {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kTaskClass = 1;
constexpr int32_t kAcceleration = 100'000;

}  // namespace

void cycle_until(sim::Plant& plant, const char* expectation, const sim::Controller::Condition& step) {
    expect(plant.cycle_until(kTaskClass, step, 5s), expectation);
}

void issue(sim::Plant& plant, const char* expectation, const Action& action) {
    // Any answer but Ok, not just Busy, is tried again in the next cycle until the time is up.
    cycle_until(plant, expectation, [&] { return action() == krx::NcIfResult::Ok; });
}

// `done` is a reference because it changes while the cycles run. An error ends the wait too, and
// then fails the step even if the flag is set.
void await(sim::Plant& plant, const motion::Object& object, const char* expectation, const uint8_t& done) {
    cycle_until(plant, expectation, [&] { return done != 0 || object.error(); });
    expect(!object.error(), expectation);
}

void command(sim::Plant& plant, const motion::Object& object, const char* expectation, const Action& action,
             const uint8_t& done) {
    issue(plant, expectation, action);
    await(plant, object, expectation, done);
}

void make_ready(sim::Plant& plant, const motion::Axis& axis) {
    // The simulated drive takes these four as its accelerations and decelerations.
    krx::NcAxisBasisMove& move = axis->basis_move;
    move.par163 = move.par164 = move.par165 = move.par166 = kAcceleration;

    const auto init = [&] { return axis.init(); };
    const auto switch_on = [&] { return axis.switch_on(); };
    const auto home = [&] { return axis.home(0); };
    command(plant, axis, "the axis is initialised", init, axis->global.initialised);
    command(plant, axis, "the controller is switched on", switch_on, axis->controller.on);
    command(plant, axis, "the axis is homed", home, axis->homing.done);
}

void show_excerpt(const std::filesystem::path& file, int every_nth_line) {
    std::ifstream csv(file);
    expect(csv.is_open(), "the CSV file exists");
    say("Every %dth line of %s:", every_nth_line, file.filename().c_str());
    std::string line;
    for (int number = 0; std::getline(csv, line); ++number) {
        if (number % every_nth_line == 0) say("    %s", line.c_str());
    }
}

}  // namespace demo
