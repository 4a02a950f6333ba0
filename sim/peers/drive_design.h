// What kind of drive a simulated drive is, and how it behaves in time.
#pragma once

#include <string>
#include <vector>

#include "sim/peers/wire.h"

namespace sim {

/// The memory that describes the drive itself, or a plug-in card.
struct Eprom {
    static constexpr uint32_t kPresent = 3;

    uint32_t product_type = 1;
    uint32_t product_code = 1001;
    uint32_t serial_number = 4711;
    uint16_t revision = 'C' << 8 | '0';
    uint32_t status = kPresent;
    std::string order_text = "SIM-DRIVE";  ///< Up to 18 characters.

    static Eprom empty_slot() { return {0, 0, 0, 0, 0, ""}; }
};

struct Motor {
    std::string serial_text = "M1000000042A1";  ///< Up to 16 characters.
    std::string order_text = "SIM-MOTOR";       ///< Up to 32 characters.
};

struct DriveDesign {
    /// Types up to 4 have one channel, 5 to 11 two, all others three.
    uint8_t hardware_type = 4;
    uint8_t hardware_revision = 0;

    /// The firmware in the drive when it is first switched on (sim/project/firmware_module.h); empty for none.
    wire::Bytes boot_loader{};
    wire::Bytes system{};

    Eprom eprom{};
    std::vector<Eprom> slots{};
    std::vector<Motor> motors{Motor{}};  ///< By channel; further channels have no motor.

    // What older drives lack.
    bool has_identification_block = true;
    bool has_section_access = true;
    bool boot_loader_is_cyclic = true;
    bool answers_boot_commands = true;  ///< False: resets and starts its system without an answer.

    uint32_t restart_us = 30'000;  ///< Off the network after a reset and after power-on.
    uint32_t burn_us = 200'000;
    uint32_t synchronise_us = 10'000;       ///< From the first cyclic frame.
    uint32_t parameter_enable_us = 20'000;  ///< From the start of the system, until it reports that it is initialised.

    /// Cycles from a request's arrival until its answer is on the wire; 0 answers in the same cycle.
    uint32_t cyclic_answer_cycles = 1;
    uint32_t acyclic_answer_cycles = 1;

    size_t channel_count() const {
        constexpr uint8_t kFirstWithTwo = 5;
        constexpr uint8_t kFirstWithThree = 12;
        return hardware_type < kFirstWithTwo ? 1 : hardware_type < kFirstWithThree ? 2 : 3;
    }
};

}  // namespace sim
