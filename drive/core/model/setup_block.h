// Finds the fields that the blocks of all kinds of set-up have in common.
#pragma once

#include <cstdint>

#include "drive/include/axis_setup.h"

namespace krx {

struct SetupBlock {
    NcSetupState* state = nullptr;  ///< Null for a code without a block.
    uint16_t mode = 0;
    float* result = nullptr;  ///< Null where the results are read back parameter by parameter.
};

inline SetupBlock setup_block(NcAxisSetup& setup, NcSetupCode code) {
    const auto with_result = [](auto& block) { return SetupBlock{&block.state, block.mode, &block.result}; };
    const auto read_back = [](auto& block) { return SetupBlock{&block.state, block.mode}; };
    switch (code) {
        case NcSetupCode::AsynchronousMotor: return with_result(setup.asynchronous_motor);
        case NcSetupCode::SynchronousMotor: return with_result(setup.synchronous_motor);
        case NcSetupCode::CurrentRipple: return with_result(setup.current_ripple);
        case NcSetupCode::MotorPhasing: return read_back(setup.motor_phasing);
        case NcSetupCode::Controller: return read_back(setup.controller);
        case NcSetupCode::Movement: return read_back(setup.movement);
        default: return {};
    }
}

}  // namespace krx
