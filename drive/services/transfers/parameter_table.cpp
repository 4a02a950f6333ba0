#include "drive/services/transfers/parameter_table.h"

#include <algorithm>
#include <limits>

#include "drive/core/network/block_transfer.h"
#include "drive/core/support/parameter_xml.h"
#include "drive/services/transfers/transfer_status.h"
#include "drive/tables/value_conversion.h"

namespace krx {
namespace {

using enum NcErrorNumber;

constexpr BlockRules kLongValueRules{.past_warnings = false};

/// Holds any value: a descriptor gives the length in one byte.
using ValueBytes = std::array<uint8_t, std::numeric_limits<decltype(par_desc::extent)>::max()>;

/// Calls `visit` with each enabled parameter, for as long as it answers true. Gives their number.
template <typename Visit>
std::optional<uint32_t> for_each_parameter(Bytes document, err_rec& status, const Visit& visit) {
    KrxParReader reader{as_text(document)};
    for (;;) {
        const KrxParResult result = rd_next_xml_krx_par(reader, status);
        if (result == KrxParResult::End) return reader.count;
        if (result == KrxParResult::Error || !visit(reader.parameter)) return std::nullopt;
    }
}

bool too_new(const KrxXmlParameter& parameter, const NcMod& drive) {
    return parameter.version_from > drive.identity.system_version;
}

bool refuse(err_rec& status, DrvParId id, NcErrorNumber number, uint32_t info) {
    status = {id, number, info};
    return false;
}

/// For the errors whose information is the parameter's ID.
bool refuse(err_rec& status, DrvParId id, NcErrorNumber number) {
    return refuse(status, id, number, static_cast<uint16_t>(id));
}

bool may_transfer(DrvParId id, bool reserved_ids_allowed, err_rec& status) {
    return reserved_ids_allowed || !is_reserved(id) || refuse(status, id, ParameterIdReserved, kRefusedInTable);
}

std::optional<DataObject> read_table(const TransferJob& job) {
    constexpr NcDatModType kType = NcDatModType::DriveParameterXml;
    if (const NcDataBlockRecord* record = job.record()) {
        if (!names_data_object(*record, BlockModuleNameMissing, job.status)) return std::nullopt;
        return nc_get_datobj_data(job.manager, record->type, name_of(*record), kType, job.status);
    }
    const NcDataBlockRequest* request = job.descriptor.request;
    if (request == nullptr) return fail(job.status, BlockStructureAddressZero);
    if (job.descriptor.type == NcTransferType::TableUpload && text_in(request->module_name).empty()) {
        return fail(job.status, BlockModuleNameMissing);
    }
    return data_of(job.manager, *request, kType, job.status);
}

void report_done(const TransferJob& job, uint32_t count, ModuleIdent module, const void* data) {
    if (NcDataBlockRecord* record = job.record()) return report_done(*record, count, module, data);
    report_done(*job.descriptor.request, count);
}

// ---- To the drive ----

bool write_parameter(const AcycAccess& access, const KrxXmlParameter& parameter) {
    const WriteValue value = convert_text_to_wr_dat(parameter.id, parameter.value);
    if (value.failed()) return refuse(access.status(), parameter.id, ParTableTextConversionFailed);
    if (value.length <= kShortValueMax) return access.write(parameter.id, Bytes(value.data).first(value.length));

    // A string that is shorter than its parameter is filled up with zeros.
    ValueBytes bytes{};
    const Bytes given = is_byte_string(par_type(parameter.id)) ? text_bytes(parameter.value) : Bytes(value.data);
    std::copy_n(given.begin(), std::min<size_t>(given.size(), value.length), bytes.begin());
    return write_block(access, parameter.id, Bytes(bytes).first(value.length), kLongValueRules);
}

std::optional<uint32_t> rzt_cmd_xml_krx_par_download_execute(const TransferJob& job, Bytes document) {
    return for_each_parameter(document, job.status, [&](const KrxXmlParameter& parameter) {
        if (too_new(parameter, *job.requester.drive)) return true;
        return may_transfer(parameter.id, job.descriptor.reserved_ids_allowed != 0, job.status) &&
               write_parameter(job.access(), parameter);
    });
}

// ---- From the drive ----

/// Builds a copy of a document in which values are replaced, from the first to the last.
class DocumentCopy {
public:
    DocumentCopy(Bytes source, err_rec& status) : source_(as_text(source)), status_(status) {}

    [[nodiscard]] bool reserve(uint32_t size) {
        auto larger = ModuleMemory::allocate(size, status_);
        if (!larger) return false;
        std::ranges::copy(bytes(), larger->bytes().begin());
        memory_ = std::move(*larger);
        return true;
    }

    /// `old_value` lies in the source.
    [[nodiscard]] bool replace(std::string_view old_value, std::string_view new_value) {
        const size_t start = old_value.data() - source_.data();
        const std::string_view between = source_.substr(copied_, start - copied_);
        copied_ = start + old_value.size();
        return append(between) && append(new_value);
    }

    [[nodiscard]] bool finish() { return append(source_.substr(copied_)); }

    [[nodiscard]] Bytes bytes() const { return memory_.bytes().first(size_); }

private:
    [[nodiscard]] bool append(std::string_view text) {
        const size_t needed = size_ + text.size();
        if (needed > memory_.bytes().size() && !reserve(needed + needed / 2)) return false;
        std::ranges::copy(text_bytes(text), memory_.bytes().subspan(size_).begin());
        size_ = needed;
        return true;
    }

    std::string_view source_;
    err_rec& status_;
    size_t copied_ = 0;  ///< Of the source.
    ModuleMemory memory_;
    size_t size_ = 0;
};

/// Enough as a rule. Walking the document first also keeps a faulty one from causing any request.
std::optional<uint32_t> usual_size_of_copy(Bytes document, err_rec& status) {
    constexpr uint32_t kRoomForValue = 20;
    uint32_t size = document.size();
    const auto add_room = [&](const KrxXmlParameter& parameter) {
        size = size - parameter.value.size() + kRoomForValue;
        return true;
    };
    return for_each_parameter(document, status, add_room) ? std::optional(size) : std::nullopt;
}

bool read_into_copy(const AcycAccess& access, const KrxXmlParameter& parameter, DocumentCopy& copy) {
    const DrvParId id = parameter.id;
    const uint16_t length = len_par_dat(id);
    if (length == kUnknownParLength) return refuse(access.status(), id, ParTableTextConversionFailed);

    ValueBytes bytes{};
    const MutableBytes value = MutableBytes(bytes).first(length);
    const bool read = length > kShortValueMax ? read_block(access, id, value, kLongValueRules).has_value()
                                              : access.read(id, value).has_value();
    if (!read) return false;

    const ValueText converted = convert_rd_dat_to_text(id, value);
    const std::string_view text = is_byte_string(par_type(id)) ? text_in(as_text(value)) : converted.text();
    // The format has no escapes, so the quote that encloses the value must not occur in it.
    const char quote = *(parameter.value.data() - 1);
    if (converted.failed() || text.find(quote) != std::string_view::npos) {
        return refuse(access.status(), id, ParTableTextConversionFailed);
    }
    return copy.replace(parameter.value, text);
}

std::optional<InstalledModule> store_table(const nc_list& manager, const TableUpload& upload, Bytes document,
                                           err_rec& status) {
    if (upload.type != NcDataObjectType::DataModule) {
        if (!nc_file_create(manager, upload.name, document, {}, status)) return std::nullopt;
        return InstalledModule{};
    }
    const NewDataModule module{.name = upload.name.name,
                               .info = make_ncdatmod_info(NcDatModType::DriveParameterXml, kAnySoftwareId),
                               .part1 = document,
                               .memory_type = upload.source.memory_type};
    return ncdatmod_create(manager, module, status);
}

// ---- Into a set-up's list ----

bool append_to_setup_list(const KrxXmlParameter& parameter, ParameterList& list, err_rec& status) {
    constexpr uint16_t kMostParameters = ParameterList::kCapacity - 1;  // The start command follows them.
    constexpr uint16_t kLongestValue = 4;
    const DrvParId id = parameter.id;
    if (!may_transfer(id, false, status)) return false;
    if (list.count >= kMostParameters) return refuse(status, id, SetupTooManyParameters, kMostParameters);
    if (len_par_dat(id) > kLongestValue) return refuse(status, id, SetupValueTooLong);
    const WriteValue value = convert_text_to_wr_dat(id, parameter.value);
    if (value.failed()) return refuse(status, id, ParTableTextConversionFailed);

    list.entries[list.count++] = {id, static_cast<uint8_t>(value.length), load_le<ParData>(value.data.data())};
    return true;
}

}  // namespace

void rzt_cmd_xml_krx_par_download(const TransferJob& job) {
    const auto source = read_table(job);
    if (!source) return;
    if (const auto count = rzt_cmd_xml_krx_par_download_execute(job, source->data)) {
        report_done(job, *count, source->module, source->data.data());
    }
}

void rzt_cmd_xml_krx_par_upload(const TransferJob& job) {
    const auto source = read_table(job);
    if (!source) return;

    const NcDataBlockRecord* record = job.record();
    const TableUpload upload{
        .source = *source,
        .type = record != nullptr ? record->type : NcDataObjectType::DataModule,
        .name = record != nullptr ? name_of(*record) : FileName{.name = text_in(job.descriptor.request->module_name)},
        .reserved_ids_allowed = job.descriptor.reserved_ids_allowed != 0};
    if (const auto table = rzt_cmd_xml_krx_par_upload_execute(job.access(), upload)) {
        report_done(job, table->count, table->module.ident, table->module.data);
    }
}

std::optional<UploadedTable> rzt_cmd_xml_krx_par_upload_execute(const AcycAccess& access, const TableUpload& upload) {
    err_rec& status = access.status();
    const Bytes document = upload.source.data;
    DocumentCopy copy(document, status);
    const auto size = usual_size_of_copy(document, status);
    if (!size || !copy.reserve(*size)) return std::nullopt;

    const auto count = for_each_parameter(document, status, [&](const KrxXmlParameter& parameter) {
        if (!may_transfer(parameter.id, upload.reserved_ids_allowed, status)) return false;
        if (too_new(parameter, access.drive())) return true;
        // The index selects which values the parameters behind it have.
        if (parameter.id == DrvParId::IsqRippleIndex) return write_parameter(access, parameter);
        return read_into_copy(access, parameter, copy);
    });
    if (!count || !copy.finish()) return std::nullopt;

    const auto module = store_table(*access.drive().manager, upload, copy.bytes(), status);
    return module ? std::optional(UploadedTable{*count, *module}) : std::nullopt;
}

bool rzt_cmd_setup_ini_apt_par(const NcObj& axis, std::string_view table, ParameterList& list, err_rec& status) {
    if (table.empty()) return set_error(status, DataObjectNameMissing);
    const NcMod& drive = *axis.drive;
    const ModuleLookup found = search_nc_mod(drive.manager->yt, table, NcDatModType::DriveParameterXml);
    if (found.error) {
        found.report(ParTableMissing, status);
        return false;
    }
    const auto append = [&](const KrxXmlParameter& parameter) {
        return too_new(parameter, drive) || append_to_setup_list(parameter, list, status);
    };
    return for_each_parameter(found.data, status, append).has_value();
}

}  // namespace krx
