// Takes a channel block apart.
#include "drive/services/trace/channel_block.h"

#include <algorithm>

namespace krx {

ChannelBlock::ChannelBlock(Bytes bytes) {
    if (bytes.size() < sizeof(BlockHead)) return;
    head_ = load_le<BlockHead>(bytes.data());
    samples_ = bytes.subspan(sizeof(BlockHead));

    const auto used = [](const BlockColumn& column) { return column.par_id != DrvParId::None; };
    const auto* first = std::ranges::find_if(head_.columns, used);
    first_column_ = first - head_.columns.cbegin();
    columns_ = std::find_if_not(first, head_.columns.cend(), used) - first;

    for (const BlockColumn& column : columns()) row_size_ += ParIdTrace_ParDatSize(column.type);
    if (row_size_ != 0) rows_ = std::min<uint32_t>(head_.rows, samples_.size() / row_size_);
}

}  // namespace krx
