// Descriptor look-up and value conversion, on a small table that has every type.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "drive/tables/t5_date.h"
#include "drive/tables/table_builder.h"
#include "drive/tables/value_conversion.h"

namespace krx {
namespace {

using Data = std::vector<uint8_t>;
using testing::ElementsAre;
using testing::FieldsAre;

// The numbers around 0x0C00, 0x7FF8 and 0xF800 stand at the borders where the look-up changes from
// single parameters to blocks of eight and back. Number 99 is left out on purpose by the tests
// below, which use it as the unknown parameter.
constexpr ParameterRow kRows[] = {
    {1, ParType::Bool, ""},
    {2, ParType::Int8, ""},
    {3, ParType::Int16, ""},
    {4, ParType::Int32, ""},
    {5, ParType::UInt8, ""},
    {6, ParType::UInt16, ""},
    {7, ParType::UInt32, ""},
    {8, ParType::Real, ""},
    {9, ParType::DateTime, ""},
    {10, byte_string(4), ""},
    {11, byte_string(14), ""},
    {12, structure(ParType::UInt16, ParType::Real), ""},
    {13, ParType::DataBlock, ""},
    {17, ParType::LongReal, ""},
    {20, ParType::None, ""},
    {21, structure(ParType::DateTime, ParType::ByteString), ""},
    {22, structure(ParType::Real, ParType::Real, ParType::Real, ParType::Real), ""},
    {0x0BFF, ParType::UInt8, ""},
    {0x0C00, ParType::Int16, ""},
    {0x7FF8, ParType::Real, ""},
    {0xF800, ParType::UInt32, ""},
};
constexpr ParDescImage<kRows> kImage;
constexpr ParDescTable kTable = kImage.table();

// From 0x0C00 to 0x7FFF the low three bits do not count, so 0x0C07 finds 0x0C00. From 0x8400 to
// 0xF7FF the number is first lowered by 0x7800: 0x8405 becomes 0x0C05 and finds 0x0C00 too.
// Outside these ranges only the exact number is found.
TEST(Descriptors, BlocksOfEightAndTheirReservedMirrorsShareADescriptor) {
    const struct {
        uint16_t id;
        int found;
    } cases[] = {{0x0BFF, 0x0BFF}, {0x0BFE, -1}, {0x0C07, 0x0C00}, {0x0C08, -1},     {0x8405, 0x0C00}, {0x7FFF, 0x7FF8},
                 {0xF7FF, 0x7FF8}, {0x83FF, -1}, {0xF801, -1},     {0xF800, 0xF800}, {0, -1}};
    for (const auto& [id, found] : cases) {
        const par_desc* descriptor = ptr_par_desc(DrvParId{id}, kTable);
        // -1 stands for a null pointer, as no parameter number can be negative.
        EXPECT_EQ(descriptor != nullptr ? static_cast<int>(descriptor->id) : -1, found) << id;
    }
}

// The last entry serves only as the end of the table. Its own number is not found, and a table
// with a single entry behaves like an empty one.
TEST(Descriptors, TheSearchReachesEveryEntryButTheLast) {
    const std::array<errinf_desc, 4> table{
        {{NcErrorNumber{10}}, {NcErrorNumber{20}}, {NcErrorNumber{30}}, {NcErrorNumber{40}}}};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ptr_errinf_desc(table[i].number, table), &table[i]);
    EXPECT_EQ(ptr_errinf_desc(NcErrorNumber{40}, table), nullptr);
    EXPECT_EQ(ptr_errinf_desc(NcErrorNumber{10}, std::span(table).first(1)), nullptr);
    EXPECT_EQ(ptr_errinf_desc(NcErrorNumber{10}, {}), nullptr);
}

TEST(Descriptors, GiveTypeLengthAndWhetherAReadMayGoUntraced) {
    // A structure has the sum of its parts: UInt16 and Real make 2 + 4 = 6 bytes. An unknown
    // parameter has type and length -1.
    const struct {
        uint16_t id;
        int type;
        int length;
        bool untraced;
    } cases[] = {{1, 1, 1, true},     {3, 3, 2, true},    {8, 8, 4, true},    {9, 9, 5, false},
                 {11, 10, 14, false}, {12, 12, 6, false}, {13, 13, 4, false}, {17, 17, 0, true},
                 {20, 0, 0, false},   {21, 12, 9, false}, {99, -1, -1, false}};
    for (const auto& [id, type, length, untraced] : cases) {
        SCOPED_TRACE(id);
        EXPECT_THAT(info_par_dat(DrvParId{id}, kTable), FieldsAre(type, length));
        // The length alone is returned without a sign, so the -1 of an unknown parameter arrives
        // as 65535.
        EXPECT_EQ(len_par_dat(DrvParId{id}, kTable), length < 0 ? 65535 : length);
        EXPECT_EQ(parid_ok_for_NoNetTrace(DrvParId{id}, kTable), untraced);
    }
}

// A value longer than six bytes is not copied even in part, though its true length is returned. An
// unknown parameter is copied with the full six bytes.
TEST(Values, AreCopiedByTheirLengthAndNeverBeyondSixBytes) {
    const Data source{1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        uint16_t id;
        int length;
        Data copied;
    } cases[] = {{6, 2, {1, 2, 0, 0, 0, 0, 0}},
                 {12, 6, {1, 2, 3, 4, 5, 6, 0}},
                 {99, 6, {1, 2, 3, 4, 5, 6, 0}},
                 {11, 14, {0, 0, 0, 0, 0, 0, 0}},
                 {22, 16, {0, 0, 0, 0, 0, 0, 0}}};
    for (const auto& [id, length, copied] : cases) {
        // One byte more than can be copied: the seventh has to stay 0 in every case.
        Data destination(7);
        EXPECT_EQ(copy_service_par_dat(DrvParId{id}, source.data(), destination.data(), kTable), length) << id;
        EXPECT_EQ(destination, copied) << id;
    }
}

// Returns just the bytes that count for the parameter, so a wrong length shows up as a difference
// in the data.
Data written(uint16_t id, std::string_view text) {
    const WriteValue value = convert_text_to_wr_dat(DrvParId{id}, text, kTable);
    EXPECT_FALSE(value.failed()) << text;
    return {value.data.begin(), value.data.begin() + value.length};
}

TEST(Values, TurnIntoTextAndBack) {
    // The bytes stand with the lowest first: {0x00, 0x80} is 0x8000, which is -32768 as Int16 and
    // 32768 as UInt16. The parts of a structure follow each other without a gap, so 12.5 begins at
    // the third byte of parameter 12. The four reals of parameter 22 give a long text of 4 * 14 +
    // 3 = 59 characters.
    const struct {
        uint16_t id;
        Data data;
        std::string text;
    } cases[] = {
        {1, {0xFF}, "255"},
        {2, {0xFF}, "-1"},
        {3, {0x00, 0x80}, "-32768"},
        {6, {0x00, 0x80}, "32768"},
        {4, {0xFE, 0xFF, 0xFF, 0xFF}, "-2"},
        {7, {0xFE, 0xFF, 0xFF, 0xFF}, "4294967294"},
        {13, {0x58, 0x02, 0, 0}, "600"},
        {8, {0, 0, 0x48, 0x41}, "12.5"},
        {8, {0xCD, 0xCC, 0xCC, 0x3D}, "0.1"},
        {8, {0xF9, 0x02, 0x15, 0x50}, "1e+10"},
        {10, {'a', 'b', 'c', 'd'}, "abcd"},
        {12, {7, 0, 0, 0, 0x48, 0x41}, "7 12.5"},
        {20, {}, ""},
        {22,
         {1, 0, 0x80, 0x80, 1, 0, 0x80, 0x80, 1, 0, 0x80, 0x80, 1, 0, 0x80, 0x80},
         "-1.1754945e-38 -1.1754945e-38 -1.1754945e-38 -1.1754945e-38"},
    };
    for (const auto& [id, data, text] : cases) {
        const ValueText read = convert_rd_dat_to_text(DrvParId{id}, data, kTable);
        EXPECT_FALSE(read.failed());
        EXPECT_EQ(read.text(), text);
        EXPECT_EQ(read.length, data.size()) << text;
        // The same row is used for the way back, so each text has to give exactly the bytes it
        // came from.
        EXPECT_EQ(written(id, text), data) << text;
    }
}

TEST(Values, AreParsedAsTheCLibraryWouldButOnlyWithinTheirText) {
    EXPECT_THAT(written(3, "0x10"), ElementsAre(16, 0));
    EXPECT_THAT(written(6, "0XaB"), ElementsAre(0xAB, 0));
    // A leading zero does not mean octal: "010" is 10 and not 8. Only 0x changes the base, and
    // what follows the number is ignored.
    EXPECT_THAT(written(6, " +010 mm"), ElementsAre(10, 0));
    EXPECT_THAT(written(12, "0x1F,2"), ElementsAre(31, 0, 0, 0, 0, 0x40));
    // The characters "34" still follow in memory, but the view ends before them. A parser that
    // looked for a NUL would give 1234.
    EXPECT_THAT(written(6, std::string_view("1234").substr(0, 2)), ElementsAre(12, 0));
    // A byte string shorter than its parameter is filled up with zeros, and a longer one is cut,
    // as the next line shows.
    EXPECT_THAT(written(10, std::string_view("abcd").substr(0, 2)), ElementsAre('a', 'b', 0, 0));
    EXPECT_THAT(written(10, "abcdef"), ElementsAre('a', 'b', 'c', 'd'));
    EXPECT_THAT(written(4, std::string(200, '0') + "1"), ElementsAre(1, 0, 0, 0));
}

TEST(Values, ThatCannotBeParsedAreRefused) {
    const struct {
        uint16_t id;
        std::string text;
        int error;
    } cases[] = {
        {4, "", 32064},     {4, "fast", 32064}, {7, " ", 32064},  {8, "-", 32064},    {12, "7", 32064},
        {12, "7 x", 32064}, {9, "1", 32064},    {17, "1", 32064}, {21, "1 2", 32064}, {99, "1", 32067},
    };
    for (const auto& [id, text, error] : cases) {
        EXPECT_EQ(static_cast<int>(convert_text_to_wr_dat(DrvParId{id}, text, kTable).error), error) << id << text;
    }
}

// A value too long for the answer is no error: the text stays empty and the length tells how much
// there is to fetch. A type that has no text form gives 32065 with length 0.
TEST(Values, WithoutATextGiveTheirLengthOrAnError) {
    // Six bytes, fewer than the 14 and 16 that two of the parameters have, so their lengths can
    // only come from the descriptors.
    const Data answer(6, 'x');
    const struct {
        uint16_t id;
        int error;
        int length;
    } cases[] = {{11, 0, 14}, {22, 0, 16}, {17, 32065, 0}, {21, 32065, 0}, {99, 32067, 0}};
    for (const auto& [id, error, length] : cases) {
        const ValueText read = convert_rd_dat_to_text(DrvParId{id}, answer, kTable);
        EXPECT_EQ(static_cast<int>(read.error), error) << id;
        EXPECT_EQ(read.length, length) << id;
        EXPECT_EQ(read.text(), "") << id;
    }
    // The length is that of the parameter and not of the five characters given.
    EXPECT_EQ(convert_text_to_wr_dat(DrvParId{11}, "short", kTable).length, 14);
}

TEST(Dates, PackIntoFiveBytes) {
    const T5Date packed = nc_pack_date_time_t5({2024, 5, 17, 13, 45, 59, 12});
    // The fields follow each other from the highest bit down: 7 bits for the year, 4 month, 5 day,
    // 5 hour, 6 minute, 6 second and 7 hundredths, 40 in all. 2024 is stored as 124, so the first
    // byte is 124 * 2 = 0xF8, its lowest bit being the top bit of the month.
    EXPECT_THAT(packed, ElementsAre(0xF8, 0xB1, 0x6D, 0xBD, 0x8C));
    EXPECT_EQ(convert_rd_dat_to_text(DrvParId{9}, packed, kTable).text(), "2024/05/17,13:45:59.12");

    // Seven bits end at 127, so the years up to 2027 are stored less 1900 and those from 2028 less
    // 2000. Fields from 90 on therefore mean 19xx or early 20xx, and smaller ones 2028 to 2089.
    const std::pair<uint16_t, int> years[] = {{1990, 90}, {2027, 127}, {2028, 28}, {2089, 89}};
    for (const auto& [year, field] : years) {
        const T5Date last_moment = nc_pack_date_time_t5({year, 12, 31, 23, 59, 58, 99});
        EXPECT_EQ(last_moment[0] >> 1, field);
        EXPECT_THAT(unpack_date_time_t5(last_moment), FieldsAre(year, 12, 31, 23, 59, 58, 99));
    }
}

}  // namespace
}  // namespace krx
