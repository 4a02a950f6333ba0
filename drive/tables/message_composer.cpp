// Composes the text of an error record.
#include "drive/tables/message_composer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "drive/tables/function_blocks.h"
#include "drive/tables/message_lines.h"

namespace krx {
namespace {

constexpr uint16_t kMinColumns = 4;
constexpr const char* kInvalidType = "??? (invalid data type)";
constexpr const char* kTypeNotFound = "??? (parameter type not found)";
constexpr std::string_view kIdNotFound = " (parameter id not found)";

/// An error record with what its descriptor says about it.
struct Message {
    err_rec record;
    // The texts have no numbers of their own here; they are found by this index, so they must
    // stand in the order of the descriptors.
    size_t position;  ///< Of its descriptor, and so of its texts.
    bool typed_by_parameter;
    ParType info_type;

    // `par_type` gives `None` for an unknown parameter too, so this separates "type not found"
    // from an error that has no information.
    [[nodiscard]] bool lacks_parameter_type() const { return typed_by_parameter && info_type == ParType::None; }
};

std::optional<Message> describe(const err_rec& record, ErrInfTable descriptors) {
    const errinf_desc* descriptor = ptr_errinf_desc(record.number, descriptors);
    if (descriptor == nullptr) return std::nullopt;
    const bool typed_by_parameter = descriptor->info_type == ParType::OfParameter;
    // The position is a pointer difference and therefore counts from the start of the same
    // `descriptors` that were searched.
    return Message{.record = record,
                   .position = static_cast<size_t>(descriptor - descriptors.data()),
                   .typed_by_parameter = typed_by_parameter,
                   .info_type = typed_by_parameter ? par_type(record.par_id) : descriptor->info_type};
}

/// Without any table, the information is all that can be shown.
MessageResult compose_information_only(const Message& message, std::span<char> buffer) {
    // Has to come first: for type `None` the conversion succeeds with an empty text, and the
    // missing type would be shown as missing information.
    if (message.lacks_parameter_type()) return refuse_message(buffer, "Info: %s", kTypeNotFound);
    const auto value = info_value_to_text(message.record, message.info_type, false);
    if (!value) return refuse_message(buffer, "Info: %s", kInvalidType);
    const std::string_view text = message.info_type == ParType::None ? "Not existing for this number" : value->text();
    // The view need not end in a zero, so its length is passed along. A text that is too long is
    // cut.
    std::snprintf(buffer.data(), buffer.size(), "Info: %.*s", static_cast<int>(text.size()), text.data());
    return {.lines = 1};
}

class Composer {
public:
    // Table and message are kept by reference and must outlive the composer.
    Composer(const etx_ele& table, const Message& message, const MessageQuery& query)
        : table_(table),
          message_(message),
          buffer_(query.buffer),
          lines_(query.buffer, query.columns,
                 {.string_lines = (query.format & NcTextRequest::kStringLines) != 0,
                  .break_at_blank = (query.format & NcTextRequest::kBreakAtBlank) != 0}) {}

    MessageResult compose() {
        const bool names_parameter = message_.record.par_id != DrvParId::None && !table_.parameters.records.empty();
        // An error typed by its parameter gets this line even without a parameter or a names
        // table, because its information can't be understood without the ID.
        if (message_.typed_by_parameter || names_parameter) add_parameter_line();
        add_line({table_.errors.text(message_.position)});
        if (const auto label = table_.errors.label(message_.position)) add_information_line(*label);

        // Tested once at the end, since `full_` stays set. The refusal is written from the start
        // of the buffer, over the lines composed so far.
        if (full_) return refuse_message(buffer_, "Data buffer too small");
        return {.lines = lines_.count(), .status = status_};
    }

private:
    [[nodiscard]] std::optional<std::string_view> parameter_name(DrvParId id) const {
        const par_desc* descriptor = ptr_par_desc(id);
        if (descriptor == nullptr || table_.parameters.records.empty()) return std::nullopt;
        // Names are stored in the order of the module's own descriptors. All IDs of a block of
        // eight share one descriptor and so one name.
        return table_.parameters.text(static_cast<size_t>(descriptor - own_par_desc().descriptors.data()));
    }

    void add_parameter_line() {
        const DrvParId id = message_.record.par_id;
        const auto name = parameter_name(id);
        // A reserved ID is shown by number, because the name found would be that of the block it
        // mirrors.
        if (name && !is_reserved(id)) return add_line({*name});

        // The longest text has 19 characters and 5 digits, which with the closing zero is 25 of
        // the 32.
        std::array<char, 32> numbered{};
        std::snprintf(numbered.data(), numbered.size(), "Request-Parameter: %u", static_cast<unsigned>(id));
        if (is_reserved(id)) return add_line({numbered.data()});
        add_line({numbered.data(), kIdNotFound});
    }

    void add_information_line(std::string_view label) {
        const auto value = info_value_to_text(message_.record, message_.info_type, true);
        if (message_.lacks_parameter_type() || !value) {
            // The message is still composed in full; only the status tells that its information
            // could not be shown. `value` is set when just the parameter's type is missing, and
            // this picks the wording.
            status_ = NcTextStatus::Failed;
            add_line({label, ": ", value ? kTypeNotFound : kInvalidType});
        } else if (message_.info_type != ParType::ParameterId) {
            add_line({label, ": ", value->text()});
        } else if (const auto name = parameter_name(static_cast<DrvParId>(message_.record.info))) {
            // The information is itself a parameter ID here: the number comes first, then the name
            // in brackets.
            add_line({label, ": ", value->text(), " (", *name, ")"});
        } else {
            add_line({label, ": ", value->text(), kIdNotFound});
        }
    }

    void add_line(std::initializer_list<std::string_view> pieces) {
        // After the first piece that does not fit, nothing more is copied, so no later, shorter
        // piece can slip in behind a gap.
        for (const std::string_view piece : pieces) full_ = full_ || !lines_.copy_msg_text(piece);
        lines_.next_msg_line();
    }

    const etx_ele& table_;
    const Message& message_;
    std::span<char> buffer_;
    MessageLines lines_;
    NcTextStatus status_ = NcTextStatus::Ok;
    bool full_ = false;
};

std::optional<ValueText> function_block_name(const err_rec& record) {
    if (!is_function_block_error(record.number)) return std::nullopt;
    // Only the low 16 bits of the information are the block's number.
    const mc_fb_info_rec* block = ptr_mc_fb_info_rec(static_cast<uint16_t>(record.info));
    if (block == nullptr) return std::nullopt;
    ValueText name;
    name.text_length =
        static_cast<uint16_t>(std::string_view(block->name.data()).copy(name.buffer.data(), name.buffer.size()));
    return name;
}

}  // namespace

MessageResult compose_message(const etx_ele* tables, const MessageQuery& query, ErrInfTable descriptors) {
    constexpr uint16_t kKnownFlags = NcTextRequest::kStringLines | NcTextRequest::kBreakAtBlank;
    const std::span<char> buffer = query.buffer;
    // Clearing comes first, so whatever is written later is followed by zeros.
    std::ranges::fill(buffer, '\0');
    // Together the two checks ensure at least 4 bytes for the composer. A buffer of 2 with 3
    // columns fails here, a buffer of 80 with 3 columns at the next check.
    if (buffer.size() < query.columns) return refuse_message(buffer, "data_len < columns");
    if (query.columns < kMinColumns) return refuse_message(buffer, "columns < 4");
    if ((query.format & ~kKnownFlags) != 0) return refuse_message(buffer, "format is invalid");

    const auto message = describe(query.record, descriptors);
    if (!message) {
        return refuse_message(buffer, "Message number %u not found", static_cast<unsigned>(query.record.number));
    }

    const etx_ele* table = ptr_etx_ele(tables, query.table.empty() ? kBuiltInTextsName : query.table);
    // Only the built-in texts may be absent. A table that the query names must exist, or the query
    // is refused.
    if (table == nullptr && query.table.empty()) return compose_information_only(*message, buffer);
    if (table == nullptr) return refuse_message(buffer, "The Error Text table does not exist");
    // A table can be found although its set-up failed; its error is shown in place of a text.
    if (table->init_error != NcErrorNumber::None) {
        return refuse_message(buffer, "Error Text init error: %u (Info: %u)", static_cast<unsigned>(table->init_error),
                              table->init_info);
    }
    return Composer(*table, *message, query).compose();
}

MessageResult refuse_message(std::span<char> buffer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Cuts the text to the buffer and ends it with a zero: of "columns < 4", a buffer of 4 bytes
    // keeps "col".
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    va_end(arguments);
    return {.status = NcTextStatus::Failed};
}

std::optional<ValueText> info_value_to_text(const err_rec& record, ParType type, bool with_function_block_names) {
    if (with_function_block_names && type == ParType::UInt16) {
        // Without a matching block the number itself is shown, by the conversion further down.
        if (auto name = function_block_name(record)) return name;
    }
    // An empty text is a valid result, while `nullopt` means that the type can't be shown.
    if (type == ParType::None) return ValueText{};
    if (type == ParType::ParameterId) return number_to_text(ParType::UInt16, record.info);
    // The range starts after Bool, which is thus refused like dates, strings, structures and
    // LongReal.
    if (type >= ParType::Int8 && type <= ParType::Real) return number_to_text(type, record.info);
    return std::nullopt;
}

}  // namespace krx
