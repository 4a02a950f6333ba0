// The drives that a step of the start-up works on: all of the manager's, or one that is being brought back.
// Idle task only, like everything else in this folder that does not say otherwise.
#pragma once

#include <span>

#include "drive/core/model/nc_list.h"
#include "drive/core/model/ticks.h"

namespace krx {

/// A step that fails leaves its reason in `boot.error`. With that the drive has left its group, and the others go on.
class DriveGroup {
public:
    explicit DriveGroup(nc_list& manager) : drives_(manager.drives), single_(false) {}
    /// Also if the start-up of all drives skips it.
    explicit DriveGroup(NcMod& drive) : drives_(&drive, 1), single_(true) {}

    [[nodiscard]] nc_list& manager() const { return *drives_.front().manager; }
    [[nodiscard]] bool single() const { return single_; }

    /// With those that have dropped out.
    [[nodiscard]] std::span<NcMod> drives() const { return drives_; }

    [[nodiscard]] bool includes(const NcMod& drive) const {
        return !drive.init_error.failed() && !drive.boot.error.failed() && (single_ || !drive.boot.skip);
    }

    template <typename Step>
    void each(Step step) const {
        for (NcMod& drive : drives_) {
            if (includes(drive)) step(drive);
        }
    }

    /// Gives every drive one call of `step` per round, until it has finished for all of them. Each round is followed by
    /// a pause of so many ticks.
    template <typename Step>
    void in_turns(uint32_t pause, Step step) const {
        for (NcMod& drive : drives_) drive.boot.waiting = includes(drive);
        for (;;) {
            bool any_waiting = false;
            for (NcMod& drive : drives_) {
                if (drive.boot.waiting) drive.boot.waiting = step(drive) == Progress::Running;
                any_waiting = any_waiting || drive.boot.waiting;
            }
            if (!any_waiting) return;
            nc_wait_ticks(pause);
        }
    }

private:
    std::span<NcMod> drives_;
    bool single_;
};

/// Tells the application how far the start-up of all drives has come.
inline void show_progress(nc_list& manager, NetPhase phase) {
    manager.manager_object().manager_struct().startup.progress = static_cast<uint8_t>(phase);
}

}  // namespace krx
