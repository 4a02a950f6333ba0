// Builds the data section of a "MTrcBinDat01" module byte by byte.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sim/peers/wire.h"

namespace test {

struct DriveBlock {
    std::string name = "Left_Axis1";
    std::vector<std::pair<uint16_t, uint8_t>> slots{{100, 4}};  ///< Parameter ID and data type.
    uint32_t samples = 2;
    std::vector<uint32_t> words{1, 2};  ///< The rows.
    float sampleTime = 0.0004F;
    float offset = 0;
    uint32_t firstSample = 0;
};

inline sim::wire::Bytes driveTraceSection(const std::vector<DriveBlock>& blocks) {
    using sim::wire::append;
    sim::wire::Bytes bytes;
    const auto appendText = [&](std::string text, size_t size) {
        text.resize(size);
        bytes.insert(bytes.end(), text.begin(), text.end());
    };
    appendText("MTrcBinDat01", 16);
    // The second number is where the first block starts: the 48-byte header plus 48 bytes for each
    // block name, so 96 for one block and 144 for two.
    append(bytes, uint16_t{0x8000}, static_cast<uint16_t>(48 * (blocks.size() + 1)), uint16_t{0}, uint16_t{2});
    bytes.resize(48);
    for (const DriveBlock& block : blocks) appendText(block.name, 48);
    // A copy, because the slot table is brought to exactly ten entries: a shorter one is filled up
    // with zeros, and anything after the tenth is dropped. The rows follow after 20 + 10 * 4 = 60
    // bytes.
    for (DriveBlock block : blocks) {
        append(bytes, block.samples, block.sampleTime, block.offset, block.firstSample, uint32_t{0});
        block.slots.resize(10);
        for (const auto& [parId, type] : block.slots) append(bytes, parId, type, uint8_t{0});
        for (const uint32_t word : block.words) append(bytes, word);
    }
    return bytes;
}

}  // namespace test
