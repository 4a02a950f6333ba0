// A parameter list in the application's memory, on its way to or from the drive. Cyclic code.
#pragma once

#include <cstdint>

#include "drive/core/model/channels.h"
#include "drive/include/requests.h"

namespace krx {

/// One per drive channel. It holds what the request said when it was checked, whatever the application changes later.
struct RecordList {
    uint8_t* records = nullptr;
    NcRecordFormat format{};
    uint32_t count = 0;
    uint32_t index = 0;  ///< Of the record that is next or under way.
    bool reserved_ids_allowed = false;
    bool moves = false;   ///< The list starts a movement.
    bool warned = false;  ///< The drive answered a read with a warning.

    uint8_t* record(uint32_t at) const { return records + at * record_size(format); }
    DrvParId par_id() const;
};

/// `NcErrorNumber::None` for a request whose records can be walked.
[[nodiscard]] NcErrorNumber par_list_input_ok(const NcParListRequest* request);

// These are about the record at `index`. A failure names the record's parameter.

/// Gives the data that a write request carries.
[[nodiscard]] err_rec record_write_data(const RecordList& list, ParData& data);

[[nodiscard]] err_rec check_record_for_read(const RecordList& list);
[[nodiscard]] err_rec store_record_answer(const RecordList& list, const ParData& data);

/// Passes on the value of a record that has been written, if its format asks for that.
void copy_written_value(const RecordList& list, uint32_t at);

}  // namespace krx
