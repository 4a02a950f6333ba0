// Gives an error record its texts and writes it as an element.
#include "drive/services/diagnostics/error_element.h"

#include <array>
#include <cinttypes>

#include "drive/tables/message_composer.h"

namespace krx {
namespace {

// Composes the texts of an error record and writes records as XML elements, alone or inside an
// error list. VdgMotion_CreateErrorText does the composing and the element writers take the
// finished texts, so a caller can put its own or empty texts in between. The writers append to the
// document they are given and return nothing, so the caller has to ask the document itself whether
// everything fitted.
void write_time(XmlDocument& xml, const YtFunct& functions, const SiosTime& time) {
    if (time.seconds == 0) return xml.text("Time", "");
    DTStructure date{};
    functions.DT_TO_DTStructure(time.seconds, &date);
    // Nanoseconds are cut to whole microseconds: 1234567 ns gives the fraction 001234.
    xml.formatted("Time", "%04u-%02u-%02uT%02u:%02u:%02u.%06" PRIu32, date.year, date.month, date.day, date.hour,
                  date.minute, date.second, time.nanoseconds / 1000);
}

}  // namespace

std::optional<ErrorTexts> VdgMotion_CreateErrorText(const nc_list& manager, const err_rec& record) {
    std::array<char, ErrorTexts::kLines * ErrorTexts::kColumns> buffer{};
    const MessageResult result = compose_message(manager.text_tables, {.record = record,
                                                                       .table = kBuiltInTextsName,
                                                                       .buffer = buffer,
                                                                       .columns = ErrorTexts::kColumns,
                                                                       .format = NcTextRequest::kStringLines});
    std::optional<ErrorTexts> texts;
    // No composed line means that no text was found; the caller gets nothing rather than three
    // empty texts.
    if (result.lines == 0) return texts;

    size_t line = 0;
    // Each call takes the next row of 128 characters, at offsets 0, 128 and 256. Once the composed
    // lines are used up, the remaining texts stay empty.
    const auto take_line = [&](ErrorTexts::Line& text) {
        if (line == result.lines) return;
        text.append(text_in(std::span(buffer).subspan(line++ * ErrorTexts::kColumns, ErrorTexts::kColumns)));
    };
    texts.emplace();
    // Without a parameter ID the first row already belongs to the number, so par_id must not
    // consume one.
    if (record.par_id != DrvParId::None) take_line(texts->par_id);
    take_line(texts->number);
    take_line(texts->info);
    return texts;
}

void VdgMotion_CreateXmlErrorRecord(XmlDocument& xml, const nc_list& manager, const err_rec_entry& entry,
                                    const ErrorTexts& texts, std::string_view acknowledged) {
    xml.markup("<ErrorRecord");
    xml.number("ParID", static_cast<uint16_t>(entry.record.par_id));
    xml.number("Number", static_cast<uint16_t>(entry.record.number));
    xml.text("Text_ParID", texts.par_id.view());
    xml.text("Text_Number", texts.number.view());
    xml.text("Text_Info", texts.info.view());
    xml.text("Acknowledged", acknowledged);
    write_time(xml, manager.yt, entry.time);
    xml.markup(" />");
}

void open_error_list(XmlDocument& xml, std::string_view name) {
    xml.markup("<VDG_Motion_ErrorList");
    xml.text("Name", name);
    xml.markup(">");
}

void close_error_list(XmlDocument& xml) {
    xml.markup("</VDG_Motion_ErrorList>");
}

void VdgMotion_CreateXmlErrorList(XmlDocument& xml, const nc_list& manager, const err_rec_entry& entry,
                                  const ErrorTexts& texts) {
    open_error_list(xml, "");
    xml.markup(" ");
    VdgMotion_CreateXmlErrorRecord(xml, manager, entry, texts);
    xml.markup(" ");
    close_error_list(xml);
}

}  // namespace krx
