// What a drive tells about its hardware: its own EPROM, those of its plug-in cards, and its motors.
#pragma once

#include <optional>

#include "sim/peers/block_access.h"
#include "sim/peers/drive_design.h"

namespace sim {

class Nameplate {
public:
    explicit Nameplate(const DriveDesign& design) : design_(design), selected_(&design.eprom) {}

    std::optional<wire::Answer> serve(const wire::Request& request, BlockAccess& access);
    void restart() { selected_ = &design_.eprom; }

private:
    wire::Answer select(uint16_t number);

    const DriveDesign& design_;
    const Eprom* selected_;
};

}  // namespace sim
