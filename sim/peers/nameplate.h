// What a drive tells about its hardware: its own EPROM, those of its plug-in cards, and its motors.
#pragma once

#include <optional>

#include "sim/peers/block_access.h"
#include "sim/peers/drive_spec.h"

namespace sim {

class Nameplate {
public:
    explicit Nameplate(const DriveSpec& spec) : spec_(spec), selected_(&spec.eprom) {}

    std::optional<wire::Answer> serve(const wire::Request& request, BlockAccess& access);
    void restart() { selected_ = &spec_.eprom; }

private:
    wire::Answer select(uint16_t number);

    const DriveSpec& spec_;
    const Eprom* selected_;
};

}  // namespace sim
