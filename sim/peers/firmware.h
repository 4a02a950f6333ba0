// A drive's flash memory: the boot loader and the system, how they are read back, received and burnt.
#pragma once

#include <array>
#include <optional>

#include "sim/peers/block_access.h"
#include "sim/peers/drive_design.h"

namespace sim {

class Firmware {
public:
    static constexpr uint8_t kIdle = 0;
    static constexpr uint8_t kBurning = 1;
    static constexpr uint8_t kBurnt = 16;  ///< Until the next restart.
    static constexpr uint8_t kBadModule = 0x81;

    explicit Firmware(const DriveDesign& design) : design_(design), flash_{design.boot_loader, design.system} {}

    /// The bytes in the flash memory.
    const wire::Bytes& boot_loader() const { return flash_[0]; }
    const wire::Bytes& system() const { return flash_[1]; }
    /// How many modules have been burnt so far.
    uint32_t burn_count() const { return burn_count_; }

    /// Every burn from now on ends in this status and stores nothing. kBurning never ends.
    void end_burns_with(uint8_t status) { forced_result_ = status; }
    /// Every burn from now on reports success and stores nothing.
    void lose_burns() { forced_result_ = kBurnt; }

    /// Modules can be received and burnt only `in_boot_loader`.
    std::optional<wire::Answer> serve(const wire::Request& request, BlockAccess& access, bool in_boot_loader);
    void advance(uint32_t elapsed_us) {
        if (status_ == kBurning) go_on_burning(elapsed_us);
    }
    void restart();

private:
    struct Received {
        uint16_t id;
        wire::Bytes image;
    };

    wire::Bytes& flash(uint16_t id) { return flash_[id - wire::par::kBootLoader]; }
    wire::Answer serve_module(const wire::Request& request, BlockAccess& access, bool in_boot_loader);
    wire::Answer serve_open_module(const wire::Request& request, BlockAccess& access);
    wire::Bytes identification() const;
    void go_on_burning(uint32_t elapsed_us);

    const DriveDesign& design_;
    std::array<wire::Bytes, 2> flash_;
    std::optional<Received> received_;
    std::optional<uint8_t> forced_result_;
    uint8_t status_ = kIdle;
    uint32_t burning_us_ = 0;
    uint32_t burn_count_ = 0;
};

}  // namespace sim
