// The POWERLINK driver's channel variables: memory that follows the process image in the cycle of a task class.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/task_class.h"
#include "sim/kernel/service.h"

namespace sim {

class ChannelVariables {
public:
    struct Variable {
        std::string name;
        int8_t task_class = 0;
        bool output = false;
        uint8_t* image = nullptr;
        uint8_t* memory = nullptr;
        size_t length = 0;
        uint32_t handle = 0;
    };

    /// The handle; 0 when the task class is not configured.
    uint32_t add(Variable variable);
    bool remove(uint32_t handle);

    /// Oldest first.
    const std::vector<Variable>& all() const { return variables_; }
    /// Null when there is none of this name.
    const Variable* find(const std::string& name) const;

    /// The place in the image of the network time that goes with a cycle's inputs.
    uint8_t* system_time() { return reinterpret_cast<uint8_t*>(&system_time_); }

private:
    struct Copy {
        uint8_t* to;
        const uint8_t* from;
        size_t length;
    };
    struct TaskClass {
        explicit TaskClass(Duration cycle, uint32_t& system_time);

        std::vector<Copy> inputs;
        std::vector<Copy> outputs;
        Timer input_timer;
        Timer output_timer;
    };

    void schedule(const Variable& variable);

    std::vector<Variable> variables_;
    std::array<std::unique_ptr<TaskClass>, TC_LAST + 1> task_classes_;
    uint32_t system_time_ = 0;
    uint32_t last_handle_ = 0;
};

}  // namespace sim
