// The function-block name table.
#include "drive/tables/function_blocks.h"

#include "drive/tables/table_builder.h"

namespace krx {
namespace {

constexpr mc_fb_info_rec kRows[] = {
#include "drive/tables/rows/function_blocks.inc"
};

struct FunctionBlockImage {
    uint32_t count = padded_count(std::size(kRows));
    std::array<mc_fb_info_rec, padded_count(std::size(kRows))> records{};

    constexpr FunctionBlockImage() {
        // The binary search needs ascending numbers; the check runs while the table is built.
        require_ascending<mc_fb_info_rec>(kRows);
        // The padding carries the largest number, so the order holds to the end. The lookup takes
        // 16 bits and can never ask for it.
        records.fill({std::numeric_limits<uint32_t>::max(), {}});
        std::ranges::copy(kRows, records.begin());
    }
};

constexpr FunctionBlockImage MC_FB_INFO_BIN_DAT;

}  // namespace

const mc_fb_info_rec* ptr_mc_fb_info_rec(uint16_t number) {
    return search_padded_table<mc_fb_info_rec, uint32_t>(MC_FB_INFO_BIN_DAT.records, &mc_fb_info_rec::number, number);
}

}  // namespace krx
