// Builds "MTrcBinDat01" from the drives' blocks: in a data module, in a file, or in memory for a text export.
#include "drive/services/trace/trace_upload.h"

#include <algorithm>
#include <limits>

#include "drive/core/support/heap.h"
#include "drive/services/trace/data_object_result.h"
#include "drive/services/trace/drive_access.h"
#include "drive/services/trace/text_export.h"
#include "drive/services/transfers/date_stamps.h"
#include "drive/services/transfers/trace_data_header.h"

namespace krx {
namespace {

using Type = NcDataObjectType;
using Format = NcDataObjectFormat;

/// No controller has the memory for more, and below it no sum of lengths wraps.
constexpr uint32_t kLongestRecording = std::numeric_limits<int32_t>::max();

/// Taken at the first use and kept. Without it the pieces go to the file one by one.
MutableBytes staging_buffer(NcTraceUpload& upload) {
    // Later calls find the pointer set and allocate nothing. The size is read before `release`
    // gives the memory to the upload record, which keeps it after this function has ended.
    if (HeapBuffer buffer; upload.staging == nullptr && buffer.allocate(FileWriter::kStagingSize) == 0) {
        upload.staging_size = buffer.size();
        upload.staging = buffer.release().data();
    }
    return {upload.staging, upload.staging_size};
}

/// Where the upload goes. Dropping it closes the file and frees the image.
class Destination {
public:
    Destination(const nc_list& manager, NcTraceStruct& trace)
        : manager_(manager), trace_(trace), object_(trace.data_object), status_(trace.work.status) {}

    /// For `length` bytes in all.
    [[nodiscard]] bool mutrc_create_datobj(uint32_t length) {
        const bool to_module = object_.type == Type::DataModule || object_.type == Type::DatedDataModule;
        if (!to_module && object_.type != Type::File && object_.type != Type::DatedFile) {
            return set_error(status_, NcErrorNumber::DataObjectTypeInvalid);
        }
        if (object_.type == Type::DatedDataModule) {
            text_string_copy(object_.name, nc_KxModDefaultNameDateTimeKey("$j").view());
            // The generated name also goes back to the application's data object, where the
            // application can read it.
            trace_.data_object.name = object_.name;
        }
        // The comparison relies on the order of the enumerators: a data module takes nothing above
        // Binary, a file nothing above Text.
        if (object_.format > (to_module ? Format::Binary : Format::Text)) {
            return set_error(status_, NcErrorNumber::DataObjectFormatInvalid);
        }
        // Tested after the dated name has been made, so a dated module needs no name from the
        // application.
        if (text_in(object_.name).empty()) return set_error(status_, NcErrorNumber::DataObjectNameMissing);

        if (to_module) return create_module(length);
        if (object_.format == Format::Binary) return create_file(".bin");
        // The sum of the drives' lengths is at most 2147483647, which leaves ample room in 32 bits
        // for the header and the 6400 characters of the line buffer.
        const uint32_t size = length + kExportLineSize;
        return image_.allocate(size) == 0 || set_error(status_, NcErrorNumber::ModuleNoMemory, size);
    }

    [[nodiscard]] bool mutrc_write_into_datobj(Bytes data) {
        // The offset advances even when the write fails, so a caller must stop at the first
        // failure. In the end it is the length of the image that the export reads.
        const uint32_t offset = std::exchange(offset_, offset_ + data.size());
        if (file_) return file_->nc_file_write_buffered(data, status_);
        // During a text export the file does not exist yet, so the data goes into the image. With
        // neither a file nor an image the target is the data module.
        if (image_.empty()) return ncdatmod_write(manager_, module_, offset, data, status_);
        std::ranges::copy(data, image_.bytes().subspan(offset).begin());
        return true;
    }

    /// Gives the data module's ident, or 0 for a file.
    [[nodiscard]] std::optional<ModuleIdent> rzt_cmd_mutrc_upload_completion(const TraceChannels& channels) {
        // The export creates the file, so it must come before the test below, which finishes that
        // file as it does a binary one. Finishing explicitly lets a failure of the last writes
        // reach the status.
        if (!image_.empty() && !export_text(channels)) return std::nullopt;
        if (file_ && !file_->finish(status_)) return std::nullopt;
        return module_;
    }

private:
    bool create_module(uint32_t length) {
        constexpr NcDatModType kType = NcDatModType::ParameterTrace;
        const std::string_view name = text_in(object_.name);
        if (!may_replace_module(manager_, name, kType, status_)) return false;
        const ncdatmod_info info = make_ncdatmod_info(kType, kOwnSoftwareId, manager_.version);
        // The module gets its full length at once and is then filled by offset.
        const auto module = ncdatmod_create(manager_, {.name = name, .info = info, .blank_length = length}, status_);
        if (module) module_ = module->ident;
        return module.has_value();
    }

    bool create_file(std::string_view suffix) {
        const FileName name{text_in(object_.device), text_in(object_.name), suffix, object_.type == Type::DatedFile};
        auto file = nc_file_create_new_file(manager_, name, status_);
        if (file) file_.emplace(std::move(*file), staging_buffer(trace_.upload));
        return file.has_value();
    }

    bool export_text(const TraceChannels& channels) {
        // `back` needs at least one channel, which holds because an upload without data fails in
        // `read_lengths`. Of three channels with the trigger's last, block 2 sets time 0; without
        // a trigger block it is block 0.
        const bool ends_with_trigger = channels.back() == &trace_.work.trigger_channel;
        const TraceImage image{image_.bytes().first(offset_), channels, ends_with_trigger ? channels.size() - 1 : 0};
        // The image was allocated 6400 bytes longer than the data, so the line buffer at its end
        // does not overlap the blocks being read.
        const std::span line(reinterpret_cast<char*>(image_.bytes().last(kExportLineSize).data()), kExportLineSize);
        return create_file(object_.format == Format::Csv ? ".csv" : ".txt") &&
               mutrc_convert_bin_to_text_file(image, object_.format, line, *file_, status_);
    }

    const nc_list& manager_;
    NcTraceStruct& trace_;
    NcDataObject object_;  ///< A copy, as the application may change its own while the upload runs.
    err_rec& status_;

    ModuleIdent module_ = 0;
    std::optional<FileWriter> file_;
    HeapBuffer image_;  ///< The export's line buffer lies behind the data.
    uint32_t offset_ = 0;
};

BlockName mutrc_init_par_trace_name(const nc_list& manager, const NcTraceConfig& config,
                                    const NcTraceChannel& channel) {
    const NcObj& module = *channel.module;
    BlockName name{};
    // The application may have changed the data point since the start.
    const NcStructHeader* object = config.data_points[channel.first_data_point].handle;
    // The name is used only if the handle still leads to this channel's module. Otherwise, or if
    // the name is empty, one is made from the drive's place: node 3, channel 1 gives the interface
    // name followed by ".ST3_Axis2".
    if (ptr_trace_obj_list_for_nc_object(manager, object) == &module) text_string_copy(name, text_in(object->name));
    if (name.front() == '\0') {
        format_text(name, "%s.ST%u_Axis%u", manager.interface_name(*module.drive).c_str(), module.drive->node,
                    module.channel + 1U);
    }
    return name;
}

bool mutrc_init_trace_data_header(const nc_list& manager, const NcTraceConfig& config, const TraceDataHeader& header,
                                  const TraceChannels& channels, Destination& destination) {
    // The names are written in the same channel order as the blocks, which lets a reader match
    // them by index.
    return destination.mutrc_write_into_datobj(bytes_of(header)) &&
           std::ranges::all_of(channels, [&](const NcTraceChannel* channel) {
               return destination.mutrc_write_into_datobj(
                   bytes_of(mutrc_init_par_trace_name(manager, config, *channel)));
           });
}

/// Opens every drive's recording, and gives the sum of their lengths.
std::optional<uint32_t> read_lengths(NcTraceWork& work) {
    uint32_t sum = 0;
    for (NcTraceChannel* channel : TraceChannels::recording(work)) {
        const std::optional<uint32_t> length = TraceAccess(*channel->module, work.status).open_data();
        if (!length) return std::nullopt;
        // Written as a subtraction, which cannot wrap because the sum never exceeds the limit.
        // After 2000000000 bytes there are 147483647 left, so a further 200000000 are refused.
        if (*length > kLongestRecording - sum) return fail(work.status, NcErrorNumber::ModuleNoMemory, *length);
        channel->data_length = *length;
        sum += *length;
    }
    // A single drive without data is accepted and merely gets no block; only when all are empty
    // does the upload fail.
    if (sum == 0) return fail(work.status, NcErrorNumber::TraceNoData);
    return sum;
}

bool copy_block(const NcTraceChannel& channel, Destination& destination, err_rec& status) {
    const TraceAccess access(*channel.module, status);
    // Each segment goes on to the destination before the next is fetched, so a block of any length
    // needs no buffer of its own here.
    for (BlockReader reader = access.reader(channel.data_length); !reader.done();) {
        const std::optional<Bytes> segment = access.next_segment(reader);
        if (!segment || !destination.mutrc_write_into_datobj(*segment)) return false;
    }
    return true;
}

std::optional<ModuleIdent> upload(const nc_list& manager, NcTraceStruct& trace) {
    // Has to come first, because it sets the lengths by which `with_data` picks the channels.
    const std::optional<uint32_t> data_length = read_lengths(trace.work);
    if (!data_length) return std::nullopt;

    // A name without a block would make a reader give every later block the wrong name.
    const TraceChannels channels = TraceChannels::with_data(trace.work);
    const TraceDataHeader header = make_trace_data_header(TraceDataFormat::ParameterTrace, manager.version,
                                                          static_cast<uint16_t>(channels.size()));

    Destination destination(manager, trace);
    const auto copy = [&](const NcTraceChannel* channel) {
        return copy_block(*channel, destination, trace.work.status);
    };
    // The chain stops at the first step that fails. The destination is created for the header, the
    // names and all blocks together, so what follows must write no more than that.
    const bool copied = destination.mutrc_create_datobj(header.length + *data_length) &&
                        mutrc_init_trace_data_header(manager, trace.config, header, channels, destination) &&
                        std::ranges::all_of(channels, copy);
    return copied ? destination.rzt_cmd_mutrc_upload_completion(channels) : std::nullopt;
}

}  // namespace

void rzt_cmd_mutrc_upload(const nc_list& manager, NcTraceStruct& trace) {
    show_result(trace.data_object, upload(manager, trace));
}

}  // namespace krx
