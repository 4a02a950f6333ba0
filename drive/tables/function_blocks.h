// The names of the PLCopen library's function blocks, which its errors refer to by number.
#pragma once

#include <array>
#include <cstdint>

namespace krx {

struct mc_fb_info_rec {
    uint32_t number;
    std::array<char, 40> name;
};
static_assert(sizeof(mc_fb_info_rec) == 44);

/// Null when no block has the number.
const mc_fb_info_rec* ptr_mc_fb_info_rec(uint16_t number);

}  // namespace krx
