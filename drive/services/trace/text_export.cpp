// The chart text: a header line for each recorded parameter, then a line of time and value pairs for each row.
#include "drive/services/trace/text_export.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "drive/services/trace/channel_block.h"
#include "drive/services/transfers/date_stamps.h"
#include "drive/services/transfers/trace_data_header.h"
#include "drive/tables/number_text.h"

namespace krx {
namespace {

// Turns a binary trace image into chart text. `mutrc_convert_bin_to_text_file` walks the blocks
// once to find the longest one and the network time that counts as 0, then writes the header lines
// and after them the rows. Each walk starts anew at the first block and relies on the channels
// having the order and lengths of the blocks. All text passes through one `LineWriter`, which
// remembers a failure, so the code in between need not check each piece.
constexpr double kUsecPerSecond = 1e6;
// With 309 digits, a sign and the point, these decimals make 327 characters. A higher count must
// still fit into `NumberText`.
constexpr int kValueDecimals = 16;
constexpr int kTimeDecimals = 6;

/// What the two formats do differently.
struct Style {
    std::string_view header_end;
    std::string_view between_pairs;
    std::string_view after_time;
    std::string_view after_value;
    std::string_view no_time;
    std::string_view no_value;
};
// A CSV value brings its own comma, so nothing more goes between pairs and a line ends as in
// "0.000000,1.0,". The text format puts a tab between pairs instead.
constexpr Style kCsvStyle{"COLSEP=\"COMMA\" ,", "", ",", ",", "       ", "       "};
constexpr Style kTextStyle{"", "\t", " \t ", " ", "      ", "     "};
constexpr std::string_view kLineEnd = "\r\n";

/// The largest LREAL has 309 digits in front of its point.
using NumberText = FixedText<335>;

// The integer types, Bool included, are read as four bytes, so `value` must have that many
// whatever the type's name says. They get ".0" appended: an Int16 of -5 gives "-5.0".
NumberText ParIdTrace_GetParDatString(ParType type, const uint8_t* value) {
    NumberText text;
    switch (type) {
        case ParType::Bool:
        case ParType::Int8:
        case ParType::Int16:
        case ParType::Int32: format_text(text.tail(), "%" PRId32 ".0", load_le<int32_t>(value)); break;
        case ParType::UInt8:
        case ParType::UInt16:
        case ParType::UInt32: format_text(text.tail(), "%" PRIu32 ".0", load_le<uint32_t>(value)); break;
        case ParType::Real: format_fixed(text.tail(), load_le<float>(value), kValueDecimals); break;
        case ParType::LongReal: format_fixed(text.tail(), load_le<double>(value), kValueDecimals); break;
        default: text.append("000000"); break;
    }
    return text;
}

/// Gathers a line and passes it on; one that outgrows the buffer goes in parts. After a failure it writes no more.
class LineWriter {
public:
    LineWriter(std::span<char> line, FileWriter& file, err_rec& status) : line_(line), file_(file), status_(status) {}

    bool ok() const { return ok_; }

    /// No piece is longer than a `NumberText`.
    void put(std::initializer_list<std::string_view> pieces) {
        for (const std::string_view piece : pieces) {
            // With 6390 of 6400 characters used, a piece of 18 does not fit into the remaining 10,
            // so the 6390 go out first and the piece starts at 0. A piece longer than the whole
            // buffer would be cut off by the copy.
            if (piece.size() > line_.size() - fill_) flush();
            fill_ += piece.copy(line_.subspan(fill_).data(), line_.size() - fill_);
        }
    }

    void end_line() {
        put({kLineEnd});
        flush();
    }

private:
    void flush() {
        // The short circuit keeps later writes from following a failed one. The fill level goes
        // back to 0 even then, so that `put` still has room.
        ok_ = ok_ && file_.nc_file_write_buffered(text_bytes({line_.data(), fill_}), status_);
        fill_ = 0;
    }

    std::span<char> line_;
    FileWriter& file_;
    err_rec& status_;
    size_t fill_ = 0;
    bool ok_ = true;
};

/// Calls `visit` with the index and the view of each block.
template <typename Visit>
void for_each_block(const TraceImage& image, Visit visit) {
    ByteReader reader(image.bytes);
    // The length in the header covers the name table too, so this is where the first block starts.
    reader.seek(load_le<TraceDataHeader>(image.bytes.data()).length);
    size_t index = 0;
    for (const NcTraceChannel* channel : image.channels)
        visit(index++, ChannelBlock(reader.take(channel->data_length)));
}

FixedText<23> date_text() {
    const DateRecord now = nc_get_date_time();
    FixedText<23> text;
    format_text(text.tail(), "%02u/%02u/%02u, %02u:%02u:%02u", now.month, now.day, now.year % 100U, now.hour,
                now.minute, now.second);
    return text;
}

void write_header_lines(const TraceImage& image, const Style& style, LineWriter& out) {
    const FixedText<23> date = date_text();
    for_each_block(image, [&](size_t index, const ChannelBlock& block) {
        // The names follow the header in block order, 48 bytes each: block 2 has its name 96 bytes
        // behind the header.
        const auto name = load_le<BlockName>(&image.bytes[sizeof(TraceDataHeader) + index * sizeof(BlockName)]);
        for (const BlockColumn& column : block.columns()) {
            FixedText<255> text;
            format_text(text.tail(),
                        "%% TYPE=CHART-DATA-ASCII V=2.0 TITLE=\"%s: ParID=%u, %s\" XUNIT=\"time/s\" YUNIT=\" \" "
                        "FORMULA=\"DO_NOT_CHANGE_ORIGINAL_DATA\" ROWS=%" PRIu32 " COLS=2 ",
                        name.data(), static_cast<unsigned>(column.par_id), date.c_str(), block.rows());
            out.put({text.view(), style.header_end});
            out.end_line();
        }
    });
}

/// The network time at the block's time 0. Like that time, the sum wraps.
uint32_t zero_usec(const ChannelBlock& block) {
    constexpr float kTooLong = 0x1p32F;
    const BlockHead& head = block.head();
    const float period = head.sampling_time * static_cast<float>(kUsecPerSecond) + 0.5F;
    // Converting a float outside the range of the integer is undefined, so such a period counts as
    // 0. NaN fails both comparisons and ends there as well.
    const uint32_t period_usec = period >= 0 && period < kTooLong ? static_cast<uint32_t>(period) : 0;
    // The lower limit of four bytes avoids a division by zero for a block without columns. With
    // rows of 8 bytes and 800 bytes before zero there are 100 rows; at 125 microseconds each, time
    // 0 lies 12500 microseconds after the first sample.
    const uint32_t rows = head.bytes_before_zero / std::max(block.row_size(), sizeof(uint32_t));
    return head.first_sample_usec + period_usec * rows;
}

FixedText<63> time_text(const ChannelBlock& block, uint32_t zero, uint32_t row) {
    const BlockHead& head = block.head();
    // The unsigned difference, read as signed, stays right when the network time wraps between the
    // two: a first sample at 4294967000 and a zero at 500 give -796. If the first sample lies
    // 12500 microseconds before zero and the period is 125, row 100 shows 0.000000.
    const auto start_usec = static_cast<int32_t>(head.first_sample_usec - zero);
    const double usec = std::round(start_usec + row * (head.sampling_time * kUsecPerSecond));
    FixedText<63> text;
    // Rounded beforehand, and with 0 added, the time 0 never shows as "-0.000000".
    format_fixed(text.tail(), usec / kUsecPerSecond + 0.0, kTimeDecimals);
    return text;
}

void write_row(const TraceImage& image, uint32_t zero, uint32_t row, const Style& style, LineWriter& out) {
    std::string_view separator;
    const auto put_pair = [&](std::string_view time, std::string_view value) {
        // The first pair of a line gets the empty separator, and each later one gets the style's.
        out.put({std::exchange(separator, style.between_pairs), time, style.after_time, value, style.after_value});
    };
    for_each_block(image, [&](size_t /*index*/, const ChannelBlock& block) {
        if (row >= block.rows()) {
            // A block that has ended still fills its columns, or the values of the blocks behind
            // it would move to the left.
            for (size_t i = 0; i < block.columns().size(); ++i) put_pair(style.no_time, style.no_value);
            return;
        }
        const FixedText<63> time = time_text(block, zero, row);
        ByteReader values(block.row(row));
        for (const BlockColumn& column : block.columns()) {
            const Bytes value = values.take(ParIdTrace_ParDatSize(column.type));
            put_pair(time.view(), ParIdTrace_GetParDatString(column.type, value.data()).view());
        }
    });
    out.end_line();
}

}  // namespace

bool mutrc_convert_bin_to_text_file(const TraceImage& image, NcDataObjectFormat format, std::span<char> line,
                                    FileWriter& file, err_rec& status) {
    const Style& style = format == NcDataObjectFormat::Csv ? kCsvStyle : kTextStyle;
    uint32_t rows = 0;
    uint32_t zero = 0;
    for_each_block(image, [&](size_t index, const ChannelBlock& block) {
        rows = std::max(rows, block.rows());
        if (index == image.reference) zero = zero_usec(block);
    });
    // Without a row the file stays empty, not even getting header lines, and that counts as
    // success.
    if (rows == 0) return true;

    LineWriter out(line, file, status);
    write_header_lines(image, style, out);
    for (uint32_t row = 0; row < rows && out.ok(); ++row) write_row(image, zero, row, style, out);
    return out.ok();
}

}  // namespace krx
