// Steps of a PLC program that several scenes take. Each fails the demo unless `expectation` comes true.
#pragma once

#include <filesystem>
#include <functional>

#include "examples/motion_library/motion_library.h"
#include "sim/project/plant.h"

namespace demo {

using Action = std::function<krx::NcIfResult()>;

/// Calls `step` in every cycle until it has ended.
void cycle_until(sim::Plant& plant, const char* expectation, const sim::Controller::Condition& step);

/// Issues an action until the manager takes it.
void issue(sim::Plant& plant, const char* expectation, const Action& action);

/// Waits for what tells of an action's end.
void await(sim::Plant& plant, const motion::Object& object, const char* expectation, const uint8_t& done);

/// Both of them.
void command(sim::Plant& plant, const motion::Object& object, const char* expectation, const Action& action,
             const uint8_t& done);

/// Initialises the axis, switches it on and homes it.
void make_ready(sim::Plant& plant, const motion::Axis& axis);

void show_excerpt(const std::filesystem::path& file, int every_nth_line);

}  // namespace demo
