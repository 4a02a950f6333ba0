// Marks in the system's profiler, which show where the time of a cycle goes. They are written only when the deployment
// asks for them. Cyclic code may call this.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

enum class UserEvent : uint16_t {
    ApplicationHook = 32769,
    InControllerDrives = 32770,
    SimulatedDrives = 32771,
    SafetyLogger = 32772,
    CamTriggerRequested = 32784,
    CamAlreadyTriggered = 32785,
    CamTriggerDone = 32786,
    CamTaskPassStart = 32789,
    CamTaskPassEnd = 32790,
    CamDirectPassStart = 32800,
    CamDirectPassEnd = 32801,
    CamAnswerCheck = 32817,
    CamLastSegment = 32818,
};

inline void log_user_event(const nc_list& manager, UserEvent event) {
    constexpr uint32_t kManagerGroup = 1;
    if (manager.yt.UserLogEvent != nullptr)
        manager.yt.UserLogEvent(kManagerGroup, static_cast<uint16_t>(event), nullptr, 0);
}

}  // namespace krx
