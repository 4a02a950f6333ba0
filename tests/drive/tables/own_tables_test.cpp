// The tables that are part of the module.
#include <gmock/gmock.h>

#include "drive/core/support/parameter_xml.h"
#include "drive/tables/descriptors.h"
#include "drive/tables/function_blocks.h"
#include "drive/tables/safety_translation.h"
#include "drive/tables/setup_tables.h"
#include "drive/tables/text_tables.h"
#include "drive/tables/value_conversion.h"

namespace krx {
namespace {

// The look-ups have to return the very element at the position of the text, so addresses are
// compared and not contents. Texts and descriptors are separate tables that are matched by index
// alone.
TEST(OwnTables, HaveATextAtThePositionOfEachDescriptor) {
    const etx_ele texts = built_in_etx_ele();
    // The sizes are asserted first, so a table of another length ends the test before the loops
    // index into it.
    ASSERT_EQ(texts.errors.records.size(), 1381);
    ASSERT_EQ(texts.parameters.records.size(), 2342);
    // The last record is left out, because the search for a descriptor treats the last entry as
    // the end of the table.
    for (size_t i = 0; i + 1 < texts.errors.records.size(); ++i) {
        const auto number = static_cast<NcErrorNumber>(texts.errors.records[i].number.value());
        ASSERT_EQ(ptr_errinf_desc(number), &own_errinf_desc()[i]);
        ASSERT_NE(texts.errors.text(i), "");
        // An information without a label would never be shown, and a label without one would stand alone.
        ASSERT_EQ(texts.errors.label(i).has_value(), own_errinf_desc()[i].info_type != ParType::None) << i;
    }
    for (size_t i = 0; i + 1 < texts.parameters.records.size(); ++i) {
        const auto id = static_cast<DrvParId>(texts.parameters.records[i].number.value());
        ASSERT_EQ(ptr_par_desc(id), &own_par_desc().descriptors[i]);
        ASSERT_NE(texts.parameters.text(i), "");
    }
}

TEST(OwnTables, NameFunctionBlocks1To149) {
    EXPECT_STREQ(ptr_mc_fb_info_rec(1)->name.data(), "MC_InitFunction");
    EXPECT_STREQ(ptr_mc_fb_info_rec(133)->name.data(), "FB_MC_LimitLoad");
    for (uint16_t number = 0; number <= 300; ++number) {
        EXPECT_EQ(ptr_mc_fb_info_rec(number) != nullptr, number >= 1 && number <= 149) << number;
    }
}

TEST(OwnTables, ForSetUpsHoldOnlyParametersThatCanBeTransferredAsText) {
    for (const std::string_view table :
         {kAsynchronousMotorSetupTable, kSynchronousMotorSetupTable, kIsqRippleSetupTable}) {
        KrxParReader reader{table};
        err_rec status;
        // The loop ends at the first result that is not a parameter. The status then tells whether
        // that was the end of the table or an error.
        while (rd_next_xml_krx_par(reader, status) == KrxParResult::Parameter) {
            EXPECT_FALSE(convert_text_to_wr_dat(reader.parameter.id, reader.parameter.value).failed());
        }
        EXPECT_FALSE(status.failed());
        // Without this a table in which nothing is found would pass, as the loop body would never
        // run.
        EXPECT_GT(reader.count, 0);
    }
}

TEST(SafetyTranslation, IsFoundByGroupAndValue) {
    // The key holds the group in its upper and the value in its lower 16 bits: group 12 and value
    // 5 make 0x000C0005, which yields 100. With the two exchanged the key is 0x0005000C, which is
    // not in the table.
    const SafetyTranslation table[] = {{0x00050C00, 7}, {0x000C0005, 100}, {0x000C0006, 241}};
    EXPECT_EQ(Tutelar_error_new_from_table(12, 5, table), 100);
    EXPECT_EQ(Tutelar_error_new_from_table(5, 12, table), std::nullopt);
    EXPECT_EQ(Tutelar_error_new_from_table(12, 7, table), std::nullopt);
    EXPECT_EQ(Tutelar_error_new_from_table(12, 5, {}), std::nullopt);
}

}  // namespace
}  // namespace krx
