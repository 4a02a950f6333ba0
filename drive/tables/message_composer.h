// Turns an error record into lines of text: the parameter's name, the error's text, and the labelled information.
// It only reads constant tables, so any task may call it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "drive/include/nc_types.h"
#include "drive/tables/descriptors.h"
#include "drive/tables/text_tables.h"
#include "drive/tables/value_conversion.h"

namespace krx {

struct MessageQuery {
    err_rec record;
    std::string_view table;  ///< Empty for the built-in English texts.
    std::span<char> buffer;
    uint16_t columns = 0;
    uint16_t format = 0;  ///< The flags of `NcTextRequest`.
};

struct [[nodiscard]] MessageResult {
    uint16_t lines = 0;
    NcTextStatus status = NcTextStatus::Ok;
};

/// Fills the buffer from one of the tables in the list `tables`. A failure leaves its reason in the buffer.
MessageResult compose_message(const etx_ele* tables, const MessageQuery& query,
                              ErrInfTable descriptors = own_errinf_desc());

/// Writes why there is no text, cut to the buffer.
[[gnu::format(printf, 2, 3)]] MessageResult refuse_message(std::span<char> buffer, const char* format, ...);

/// The record's information as text; nothing for a type that cannot be shown.
std::optional<ValueText> info_value_to_text(const err_rec& record, ParType type, bool with_function_block_names);

}  // namespace krx
