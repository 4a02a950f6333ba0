#include "drive/core/model/record_list.h"

#include <algorithm>
#include <cstring>

#include "drive/core/support/bytes.h"
#include "drive/core/support/text.h"
#include "drive/tables/value_conversion.h"

namespace krx {
namespace {

/// The information of `ParameterIdReserved` tells which kind of transfer refused the ID.
constexpr uint32_t kRefusedInList = 1;

bool holds_text(const RecordList& list) {
    return list.format == NcRecordFormat::ShortText || list.format == NcRecordFormat::LongText;
}

std::span<char> text_field(const RecordList& list) {
    const std::span record(reinterpret_cast<char*>(list.record(list.index)), record_size(list.format));
    return record.subspan(sizeof(DrvParId));
}

/// Where the value of a record without text is; null for a missing variable.
void* value_address(const RecordList& list) {
    uint8_t* record = list.record(list.index);
    if (list.format == NcRecordFormat::Address) return load_le<NcParAddressRecord>(record).variable;
    return record + offsetof(NcParValueRecord, value);
}

err_rec failure(const RecordList& list, NcErrorNumber number) {
    return {list.par_id(), number, list.index};
}

err_rec check_record(const RecordList& list) {
    if (is_reserved(list.par_id()) && !list.reserved_ids_allowed) {
        return {list.par_id(), NcErrorNumber::ParameterIdReserved, kRefusedInList};
    }
    if (!holds_text(list) && value_address(list) == nullptr)
        return failure(list, NcErrorNumber::ParListValueAddressZero);
    return {};
}

err_rec check_length(const RecordList& list, uint16_t length) {
    return length > kShortValueMax ? failure(list, NcErrorNumber::ParListValueTooLong) : err_rec{};
}

}  // namespace

DrvParId RecordList::par_id() const {
    return load_le<DrvParId>(record(index));
}

NcErrorNumber par_list_input_ok(const NcParListRequest* request) {
    if (request == nullptr) return NcErrorNumber::ParListStructureAddressZero;
    if (request->records == nullptr) return NcErrorNumber::ParListDataAddressZero;
    if (request->length == 0) return NcErrorNumber::ParListDataLengthZero;
    if (record_size(request->format) == 0) return NcErrorNumber::ParListFormatInvalid;
    if (request->length < record_size(request->format)) return NcErrorNumber::ParListDataTooShort;
    return NcErrorNumber::None;
}

err_rec record_write_data(const RecordList& list, ParData& data) {
    if (const err_rec error = check_record(list); error.failed()) return error;
    data = {};
    if (!holds_text(list)) return check_length(list, copy_service_par_dat(list.par_id(), value_address(list), &data));

    const std::string_view text = text_in(text_field(list));
    if (text.size() == text_field(list).size()) return failure(list, NcErrorNumber::ParListTextTooLong);
    const WriteValue value = convert_text_to_wr_dat(list.par_id(), text);
    if (value.failed()) return failure(list, NcErrorNumber::ParListTextConversionFailed);
    std::copy_n(value.data.begin(), data.size(), data.begin());
    return check_length(list, value.length);
}

err_rec check_record_for_read(const RecordList& list) {
    const err_rec error = check_record(list);
    return error.failed() ? error : check_length(list, len_par_dat(list.par_id()));
}

err_rec store_record_answer(const RecordList& list, const ParData& data) {
    // The application's record has had time to change since it was checked.
    if (const err_rec error = check_record_for_read(list); error.failed()) return error;
    if (!holds_text(list)) {
        copy_service_par_dat(list.par_id(), &data, value_address(list));
        return {};
    }
    const ValueText value = convert_rd_dat_to_text(list.par_id(), data);
    if (value.failed()) return failure(list, NcErrorNumber::ParListTextConversionFailed);
    if (value.text().size() >= text_field(list).size()) return failure(list, NcErrorNumber::ParListTextTooLong);
    text_string_copy(text_field(list), value.text());
    return {};
}

void copy_written_value(const RecordList& list, uint32_t at) {
    if (list.format != NcRecordFormat::CopiedValue) return;
    const auto record = load_le<NcParWideRecord>(list.record(at));
    if (record.copy_to == nullptr) return;
    std::memcpy(record.copy_to, record.value.data(), std::min<size_t>(record.copy_length, record.value.size()));
}

}  // namespace krx
