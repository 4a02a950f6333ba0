// The wording and the line layout of message texts. In the expected lines a '~' stands for a NUL.
#include "drive/tables/message_composer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drive/tables/message_lines.h"
#include "drive/tables/table_builder.h"

namespace krx {
namespace {

using Lines = std::vector<std::string>;

// Each case feeds its pieces one by one into a buffer of 21 characters and then compares the whole
// buffer, padding included.
TEST(MessageLines, BreakTextsAsTheFormatSays) {
    constexpr MessageLines::Format kPlain{false, false}, kWords{false, true};
    // The first flag keeps the last column of a line for a NUL, and the second moves a word that
    // does not fit to the next line. "abcdefg" therefore becomes "abcde~" and "fg~", as a word
    // longer than a line is still cut.
    constexpr MessageLines::Format kStrings{true, false}, kWordStrings{true, true};
    const struct {
        MessageLines::Format format;
        Lines pieces;
        // The capacity follows from these widths. Plain lines hold 6 + 6 + 6 + 3 = 21 characters,
        // so "a" to "u" fits and one letter more gives "full". With a NUL in each line only 5 + 5
        // + 5 + 2 = 17 are left, so "a" to "q" is the longest text.
        std::string expected;  // Lines of 6, 6, 6 and 3 columns.
    } cases[] = {
        {kPlain, {"ab", "cd"}, "abcd  |"},
        {kPlain, {"abcdef"}, "abcdef|"},
        {kPlain, {"abcdef", "g"}, "abcdef|g     |"},
        {kPlain, {"abc defgh"}, "abc de|fgh   |"},
        {kPlain, {"abcdefghijklmnopqrstu"}, "abcdef|ghijkl|mnopqr|stu|"},
        {kPlain, {"abcdefghijklmnopqrstuv"}, "full"},
        {kWords, {"a bc defgh"}, "a bc  |defgh |"},
        {kWords, {"abcdefgh i"}, "abcdef|gh i  |"},
        {kWords, {"abc", "defg"}, "abc   |defg  |"},
        {kWords, {"abc", " defg"}, "abc   |defg  |"},
        {kStrings, {"ab", "cd"}, "abcd~ |"},
        {kStrings, {"abcde"}, "abcde~|"},
        {kStrings, {"abcde", "f"}, "abcde~|f~    |"},
        {kStrings, {"abcdef"}, "abcde~|f~    |"},
        {kStrings, {"abcdefghijklmnopq"}, "abcde~|fghij~|klmno~|pq~|"},
        {kStrings, {"abcdefghijklmnopqr"}, "full"},
        {kWordStrings, {"ab cdef"}, "ab~   |cdef~ |"},
        {kWordStrings, {"abcde fg"}, "abcde~|fg~   |"},
        {kWordStrings, {"abcdefg"}, "abcde~|fg~   |"},
        {kWordStrings, {"ab", "cdef"}, "ab~   |cdef~ |"},
        {kWordStrings, {"ab", " cde"}, "ab~   | cde~ |"},
    };
    for (const auto& [format, pieces, expected] : cases) {
        // The '?' is in none of the expected texts, so a column that was neither written nor
        // padded shows up in the comparison.
        std::vector<char> buffer(21, '?');
        MessageLines lines(buffer, 6, format);
        // Stops at the first piece that is refused. What the buffer then holds is not compared,
        // only that the text did not fit.
        const bool fits = std::ranges::all_of(pieces, [&](const auto& piece) { return lines.copy_msg_text(piece); });
        // The line in progress has to be ended before the lines are counted, since a text rarely
        // stops exactly at a line's end.
        lines.next_msg_line();

        std::ranges::replace(buffer, '\0', '~');
        std::string shown;
        for (size_t line = 0; fits && line < lines.count(); ++line) {
            // substr() shortens the fourth line by itself: from position 18 only 3 of the 21
            // characters remain, hence "stu|" and "pq~|".
            shown += std::string(buffer.begin(), buffer.end()).substr(6 * line, 6) + '|';
        }
        EXPECT_EQ(fits ? shown : "full", expected) << testing::PrintToString(pieces);
    }
}

struct Outcome {
    int lines;
    int status;
    Lines text;  ///< With no lines, the reason.

    // Compares count, status and text together, so one EXPECT_EQ on an Outcome covers all three.
    bool operator==(const Outcome&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
        return out << outcome.lines << " lines, status " << outcome.status << testing::PrintToString(outcome.text);
    }
};

// The count comes from the expected lines, so a missing or an additional line fails the comparison
// too. The status is a parameter because lines can also come with status 3, when only the
// information could not be shown.
Outcome shown(Lines text, int status = 0) {
    return {static_cast<int>(text.size()), status, text};
}
Outcome refused(const std::string& reason) {
    return {0, 3, {reason}};
}

err_rec record(uint16_t par_id, uint16_t number, uint32_t info = 0) {
    return {DrvParId{par_id}, NcErrorNumber{number}, info};
}

// Runs the composer on a buffer of its own and copies the result out, so the Outcome stays valid
// after the buffer is gone. The query is taken by value, and its buffer is replaced here whatever
// the caller has set.
Outcome compose(const etx_ele* tables, MessageQuery query, size_t size = 400,
                ErrInfTable descriptors = own_errinf_desc()) {
    std::vector<char> buffer(size, '?');
    query.buffer = buffer;
    const MessageResult result = compose_message(tables, query, descriptors);
    Outcome outcome{result.lines, static_cast<int>(result.status), {}};
    // At least one line is read even when the count is 0, because a refusal leaves its reason at
    // the start of the buffer. Each line is read up to its NUL, so a NUL has to follow within the
    // buffer.
    for (int line = 0; line < std::max(outcome.lines, 1); ++line)
        outcome.text.emplace_back(&buffer[line * query.columns]);
    return outcome;
}

// With 100 columns none of the expected texts is broken, and the usual 400 bytes give room for
// four such lines.
MessageQuery strings(err_rec of) {
    return {.record = of, .columns = 100, .format = NcTextRequest::kStringLines};
}

TEST(MessageComposer, NamesParameterErrorAndInformation) {
    const etx_ele english = built_in_etx_ele();
    // Parameter 0 adds no line of its own here. An information that names a function block or a
    // boot state counts by its low 16 bits: 0x10025 gives 0x25 = 37, hence FB_MC_Power and "Boot
    // state: 37". A number without a name, such as 150, is shown as it is.
    const std::pair<err_rec, Lines> cases[] = {
        {record(0, 32401), {"No data object name specified"}},
        {record(1100, 32269, 5000),
         {"Trace: Data", "Trace: Too many test data points defined for one trace channel", "Maximum value: 5000"}},
        {record(10247, 1), {"FB EPROM: ID", "Invalid parameter ID"}},
        {record(0x8400, 1), {"Request-Parameter: 33792", "Invalid parameter ID"}},
        {record(26, 1), {"Request-Parameter: 26 (parameter id not found)", "Invalid parameter ID"}},
        {record(0, 29250, 37), {"Function block error 29250", "Function block: FB_MC_Power"}},
        {record(0, 29250, 150), {"Function block error 29250", "Function block: 150"}},
        {record(0, 29250, 1), {"Function block error 29250", "Function block: MC_InitFunction"}},
        {record(0, 29250, 0x10025), {"Function block error 29250", "Function block: FB_MC_Power"}},
        {record(0, 32072, 0x10025), {"Wrong boot state after SW Reset", "Boot state: 37"}},
        {record(0, 32330, 1171),
         {"Setup: Data of an KORVEX parameter longer than 6 bytes", "Parameter ID: 1171 (Order text)"}},
        {record(0, 32330, 26),
         {"Setup: Data of an KORVEX parameter longer than 6 bytes", "Parameter ID: 26 (parameter id not found)"}},
        {record(65535, 65535), {"Unspecified parameter", "Unspecified error"}},
    };
    for (const auto& [error, lines] : cases) EXPECT_EQ(compose(&english, strings(error)), shown(lines));
    // The last number that the library uses has a name, whatever it is.
    EXPECT_NE(compose(&english, strings(record(0, 29250, 149))),
              shown({"Function block error 29250", "Function block: 149"}));
}

// One row for each way to type an information: by the parameter in the record, by a fixed type, or
// not at all. The row 65535 closes the table, as the search for a descriptor does not reach the
// last entry.
constexpr ErrorRow kTypedRows[] = {
    {1, "Too high", ParType::OfParameter, "Limit"},
    {2, "Too cold", ParType::Int8, "Degrees"},
    {3, "Bare"},
    {65535, "End"},
};
// Descriptors and texts are built from the same rows, so an error has the same position in both.
constexpr ErrInfImage<kTypedRows> kTypedDescriptors;
constexpr TextImage<kTypedRows> kTypedTexts;

TEST(MessageComposer, ShowsTheInformationByItsTypeWithOrWithoutATable) {
    etx_ele table = built_in_etx_ele();
    // Only the error texts are exchanged. The parameter names stay the built-in ones, which is why
    // "Trace: Sampling time" still appears.
    table.errors = kTypedTexts.list();
    // Int8 takes the low byte of 0x1FB, which is 0xFB = -5. 0x41480000 is the bit pattern of the
    // real 12.5. If the information cannot be shown, a table still yields the other lines with
    // status 3, while without a table nothing is left and the request is refused.
    const struct {
        err_rec error;
        Outcome with_table;
        Outcome without;
    } cases[] = {
        {record(0, 2, 0x1FB), shown({"Too cold", "Degrees: -5"}), shown({"Info: -5"})},
        {record(0, 3), shown({"Bare"}), shown({"Info: Not existing for this number"})},
        {record(142, 1, 0x41480000), shown({"Trace: Sampling time", "Too high", "Limit: 12.5"}), shown({"Info: 12.5"})},
        {record(1171, 1), shown({"Order text", "Too high", "Limit: ??? (invalid data type)"}, 3),
         refused("Info: ??? (invalid data type)")},
        {record(0, 1),
         shown({"Request-Parameter: 0 (parameter id not found)", "Too high", "Limit: ??? (parameter type not found)"},
               3),
         refused("Info: ??? (parameter type not found)")},
    };
    for (const auto& [error, with_table, without] : cases) {
        EXPECT_EQ(compose(&table, strings(error), 400, kTypedDescriptors.descriptors), with_table);
        // The descriptors are passed without a text table as well, so the type of the information
        // is still known and only its label falls back to "Info".
        EXPECT_EQ(compose(nullptr, strings(error), 400, kTypedDescriptors.descriptors), without);
    }
}

TEST(MessageComposer, TellsWhyThereIsNoTextWithinTheBuffer) {
    etx_ele faulty{.name = {"faulty"}, .init_error = NcErrorNumber{32106}, .init_info = 64020};
    etx_ele english = built_in_etx_ele();
    // Tables form a chain through next, and the query picks one by name from its head. The faulty
    // element has to live as long as the chain is used.
    english.next = &faulty;
    const err_rec error = record(0, 32416);
    // Every case runs on 40 bytes. The init error is cut to 39 characters and a NUL, which is why
    // it ends in "640" instead of "64020)". The name "fault" is only the beginning of "faulty" and
    // finds nothing.
    const std::pair<MessageQuery, std::string> cases[] = {
        {{.record = error, .columns = 41}, "data_len < columns"},
        {{.record = error, .columns = 3}, "columns < 4"},
        {{.record = error, .columns = 20, .format = 4}, "format is invalid"},
        {{.record = record(0, 5), .columns = 20}, "Message number 5 not found"},
        {{.record = error, .table = "fault", .columns = 20}, "The Error Text table does not exist"},
        {{.record = error, .table = "faulty", .columns = 20}, "Error Text init error: 32106 (Info: 640"},
        {{.record = error, .columns = 20}, "Data buffer too small"},
    };
    for (const auto& [query, reason] : cases) EXPECT_EQ(compose(&english, query, 40), refused(reason));
}

TEST(MessageComposer, WritesIntoLinesOfFourColumnsAndIntoOneLineThatFillsTheBuffer) {
    const etx_ele english = built_in_etx_ele();
    // Four is the smallest width that is accepted; three is refused in the test above.
    for (const uint16_t columns : {4, 40}) {
        SCOPED_TRACE(columns);
        const Outcome outcome = compose(&english, {.record = record(0, 32416), .columns = columns}, 400);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_GT(outcome.lines, 0);
    }
    const Outcome filled = compose(&english, {.record = record(0, 32416), .columns = 40}, 40);
    // A width equal to the buffer size passes the length check. Whether the text then fits into
    // the single line is left open.
    EXPECT_NE(filled, refused("data_len < columns"));
}

}  // namespace
}  // namespace krx
