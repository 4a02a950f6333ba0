// The header of the format "MTrcBinDat01", in which parameter traces and saved network traces are stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "drive/include/nc_types.h"

namespace krx {

enum class TraceDataFormat : uint16_t {
    NetworkTrace = 1,    ///< The trace's buffer follows the header.
    ParameterTrace = 2,  ///< A name of the header's size follows for each block, then the blocks.
};

struct TraceDataHeader {
    std::array<char, 16> magic{"MTrcBinDat01"};
    uint16_t marker = 0x8000;
    uint16_t length = 0;  ///< With the name table.
    uint16_t manager_version = 0;
    TraceDataFormat format{};
    uint16_t block_count = 0;
    Reserved<22> reserved{};
};
static_assert(kIsSharedRecord<TraceDataHeader, 48> && offsetof(TraceDataHeader, block_count) == 24);

constexpr TraceDataHeader make_trace_data_header(TraceDataFormat format, uint16_t manager_version,
                                                 uint16_t block_count = 1) {
    const size_t names = format == TraceDataFormat::ParameterTrace ? block_count : 0;
    return {.length = static_cast<uint16_t>(sizeof(TraceDataHeader) * (names + 1)),
            .manager_version = manager_version,
            .format = format,
            .block_count = block_count};
}

}  // namespace krx
