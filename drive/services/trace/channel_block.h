// One drive channel's recording, as the drive hands it out and as "MTrcBinDat01" stores it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "drive/core/support/bytes.h"
#include "drive/include/module_struct.h"
#include "drive/tables/descriptors.h"

namespace krx {

struct BlockColumn {
    DrvParId par_id;
    ParType type;
    uint8_t reserved;
};

/// The rows follow it. Times are in seconds.
struct BlockHead {
    uint32_t rows;
    float sampling_time;
    float trigger_offset;
    uint32_t first_sample_usec;  ///< Of the network time.
    uint32_t bytes_before_zero;  ///< The rows in front of a text export's time 0.
    std::array<BlockColumn, NcDriveTrace::kChannels> columns;
};
static_assert(kIsSharedRecord<BlockHead, 60> && offsetof(BlockHead, columns) == 20);

constexpr size_t ParIdTrace_ParDatSize(ParType type) {
    return type == ParType::LongReal ? sizeof(double) : sizeof(uint32_t);
}

/// A view that believes the bytes that were delivered, not what the head claims.
class ChannelBlock {
public:
    explicit ChannelBlock(Bytes bytes);

    const BlockHead& head() const { return head_; }
    std::span<const BlockColumn> columns() const { return std::span(head_.columns).subspan(first_column_, columns_); }
    size_t row_size() const { return row_size_; }

    /// The whole rows that are there, up to the number announced.
    uint32_t rows() const { return rows_; }
    Bytes row(uint32_t index) const { return samples_.subspan(index * row_size_, row_size_); }

private:
    BlockHead head_{};
    Bytes samples_;
    size_t first_column_ = 0;
    size_t columns_ = 0;
    size_t row_size_ = 0;
    uint32_t rows_ = 0;
};

}  // namespace krx
