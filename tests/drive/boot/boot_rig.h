// What the tests of the start-up have in common.
#pragma once

#include <functional>
#include <vector>

#include "tests/drive/support/drive_rig.h"

namespace test {

using sim::FirmwareKind;
using testing::ElementsAre;
using testing::IsEmpty;

class BootRig : public DriveRig {
public:
    using DriveRig::DriveRig;

    /// A drive with one channel and current firmware, unless `change` says otherwise.
    sim::ServoDrive& add(uint8_t node, const std::function<void(sim::DriveDesign&)>& change = {}, size_t channels = 1,
                         size_t network = 0) {
        sim::StationDesign station = plant.station(node, channels);
        if (change) change(station.drive);
        return plant.add_drive(station, network);
    }

    int phase(uint8_t node, uint8_t network = 0) { return static_cast<int>(axis(node, 1, network).network.phase); }

    [[nodiscard]] bool runs_within(uint8_t node, sim::Duration limit) {
        return plant.run_until([&] { return axis(node).network.initialised == 1; }, limit);
    }

    /// The first byte of each information record of a drive on the first interface.
    std::vector<int> traced_bytes(uint8_t node, uint16_t code) {
        std::vector<int> values;
        for (const TraceRecord& record : net_trace(code)) {
            if (record.ident == 1'006'000U + node) values.push_back(record.data[0]);
        }
        return values;
    }

    std::vector<int> traced_phases(uint8_t node) { return traced_bytes(node, 65449); }
};

class BootTest : public testing::Test, public BootRig {};

inline void outdate_system(sim::DriveDesign& drive) {
    drive.system = sim::build_firmware({.version = 0x0FF0});
}

inline void outdate_boot_loader(sim::DriveDesign& drive) {
    drive.boot_loader = sim::build_firmware({.kind = FirmwareKind::BootLoader, .version = 0x0FF0});
}

}  // namespace test
