// Writes a multi-axis recording as a chart text, ".csv" or ".txt". For the idle task.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "drive/services/trace/trace_channels.h"
#include "drive/services/transfers/data_file.h"

namespace krx {

inline constexpr size_t kExportLineSize = 6400;

/// An entry of the name table; terminated.
using BlockName = std::array<char, 48>;

/// A whole "MTrcBinDat01" image in memory.
struct TraceImage {
    Bytes bytes;
    const TraceChannels& channels;  ///< One for each block, whose length it has.
    size_t reference;               ///< The block that sets time 0.
};

/// `line` is room to work in, `kExportLineSize` characters.
[[nodiscard]] bool mutrc_convert_bin_to_text_file(const TraceImage& image, NcDataObjectFormat format,
                                                  std::span<char> line, FileWriter& file, err_rec& status);

}  // namespace krx
