// The libraries of platform/virtual_drives.h: `service<VirtualDriveLibraries>()`. They put the same ServoDrive behind
// mailboxes and node records that a network puts on its wire.
#pragma once

#include <list>
#include <map>

#include "platform/virtual_drives.h"
#include "sim/peers/servo_drive.h"

namespace sim {

class VirtualDriveLibraries {
public:
    /// The hardware types of the two kinds of drive.
    enum class Kind : uint8_t { InController = 128, Simulated = 129 };

    /// The two sections of a library's module. Its drives report `firmware` as their boot loader and their system.
    static wire::Bytes function_section();
    static wire::Bytes data_section(Kind kind, wire::View firmware);

    /// What the start functions return from now on.
    uint32_t start_result = 0;

    /// Drives exist once their library has been started. Both throw for one that does not.
    ServoDrive& drive(Kind kind, uint8_t interface_index, uint8_t node);
    const vdrive::Node& node_record(Kind kind, uint8_t interface_index, uint8_t node);

private:
    class Segment final : private Bus {
    public:
        Segment(const vdrive::Interface& records, const DriveDesign& design);

        const vdrive::Interface& records;
        const uint8_t hardware_type;
        std::map<uint8_t, ServoDrive> drives;

        void cycle(CycleTime time);

    private:
        std::span<const vdrive::Node> nodes() const { return {records.nodes, records.node_count}; }
        void take_outputs(const vdrive::Node& node);
        void give_inputs(const vdrive::Node& node);
        wire::View frame_of(uint8_t node) const override;
        wire::View report_of(uint8_t node, uint8_t channel) const override;
    };

    struct Library {
        const vdrive::Configuration& configuration;
        std::list<Segment> segments;
    };

    static uint32_t start(const void* data, vdrive::Configuration* configuration);
    static void cycle(void* library);
    Segment& segment(Kind kind, uint8_t interface_index);

    std::list<Library> libraries_;
};

}  // namespace sim
