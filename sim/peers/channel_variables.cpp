// Copies channel variables at the boundaries of their task classes.
#include "sim/peers/channel_variables.h"

#include <algorithm>
#include <cstring>

#include "sim/kernel/config.h"
#include "sim/peers/network.h"

namespace sim {
namespace {

// Copies variables between the process image and memory at fixed points of each task class cycle.
// Adding a variable enters its pointers in the copy list of its class, whose two timers then run
// the input and output copies. Both memory areas must stay valid until the variable is removed.
template <typename Copy>
void copy_all(const std::vector<Copy>& copies) {
    for (const Copy& copy : copies) std::memcpy(copy.to, copy.from, copy.length);
}

// Zero for a class number out of range, which add() takes as not configured.
Duration cycle_of(int8_t task_class) {
    const bool exists = task_class >= TC_FIRST && task_class <= TC_LAST;
    return exists ? config().task_classes[static_cast<size_t>(task_class - TC_FIRST)].cycle : Duration{};
}

}  // namespace

ChannelVariables::TaskClass::TaskClass(Duration cycle, uint32_t& system_time)
    : input_timer([this, &system_time] {
          system_time = coming_network_time();
          copy_all(inputs);
      }),
      output_timer([this] { copy_all(outputs); }) {
    // Fires the lead time before each multiple of the cycle: a cycle of 10 with a lead of 1 gives
    // 9, 19, 29.
    input_timer.start_every(cycle, cycle - kInputLead);
    output_timer.start_every(cycle, cycle - kOutputLead);
}

uint32_t ChannelVariables::add(Variable variable) {
    if (cycle_of(variable.task_class) == Duration{}) return 0;
    // Handles start at 1, so 0 is free to report failure.
    variable.handle = ++last_handle_;
    schedule(variables_.emplace_back(std::move(variable)));
    return last_handle_;
}

bool ChannelVariables::remove(uint32_t handle) {
    if (std::erase_if(variables_, [handle](const Variable& variable) { return variable.handle == handle; }) == 0) {
        return false;
    }
    // The copy lists hold no handles, so all are rebuilt from the remaining variables. Classes
    // left without variables lose their timers.
    task_classes_ = {};
    for (const Variable& variable : variables_) schedule(variable);
    return true;
}

const ChannelVariables::Variable* ChannelVariables::find(const std::string& name) const {
    const auto found = std::ranges::find(variables_, name, &Variable::name);
    return found != variables_.end() ? &*found : nullptr;
}

// Relies on add() having checked the class number, which is used as an index. Pointers and length
// are copied because variables_ may move its elements.
void ChannelVariables::schedule(const Variable& variable) {
    auto& task_class = task_classes_[static_cast<uint8_t>(variable.task_class)];
    if (!task_class) task_class = std::make_unique<TaskClass>(cycle_of(variable.task_class), system_time_);
    if (variable.output) {
        task_class->outputs.push_back({variable.image, variable.memory, variable.length});
    } else {
        task_class->inputs.push_back({variable.memory, variable.image, variable.length});
    }
}

}  // namespace sim
