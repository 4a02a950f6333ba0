// The text helpers, the byte reader and the two XML readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/core/support/bytes.h"
#include "drive/core/support/parameter_xml.h"
#include "drive/core/support/text.h"
#include "drive/core/support/xml_reader.h"

namespace krx {
namespace {

// Six characters hold five and the terminator, so "ab12!" fills the field exactly and the next
// append has no room.
TEST(Text, IsCutToItsBufferAndSaysSo) {
    std::array<char, 6> field{};
    EXPECT_TRUE(text_string_copy(field, "ab"));
    EXPECT_TRUE(strcat_number_and_string(field, 12, "!"));
    EXPECT_EQ(text_in(field), "ab12!");
    EXPECT_FALSE(strcat_number_and_string(field, 3, ""));
    EXPECT_FALSE(text_string_copy(field, "abcdef"));
    EXPECT_EQ(text_in(field), "abcde");
    // Even an empty text needs room for its terminator, so a destination without any room is
    // reported as cut.
    EXPECT_FALSE(text_string_copy({}, ""));
    // This array has no terminator, so the reader must stop at the end of the array.
    EXPECT_EQ(text_in(std::array{'x', 'y'}), "xy");
}

TEST(Text, NumbersAreReadOnlyAsFarAsTheViewGoes) {
    // The digits 4 and 5 follow in memory but lie outside the view, so they must not be read.
    EXPECT_EQ(nc_text_to_ulong(std::string_view("12345").substr(0, 3)), 123U);
    EXPECT_EQ(nc_text_to_ulong("0X1f"), 31U);
    // A leading zero does not mean octal: the result is 10, not 8.
    EXPECT_EQ(nc_text_to_ulong("010"), 10U);
    // The value is reduced to its low 16 bits, not refused or limited to the maximum.
    EXPECT_EQ(nc_text_to_UINT("0x12345"), 0x2345);
    EXPECT_EQ(nc_text_to_REAL("-1.5e2x"), -150.0F);
    EXPECT_EQ(nc_version_to_string(0x0282), "0.28.2");
}

TEST(Text, ListItemsLoseTheirOuterBlanks) {
    const SplitText first = string_copy_until_separator("  a b , c,");
    EXPECT_EQ(first.item, "a b");
    const SplitText second = string_copy_until_separator(first.rest.value());
    EXPECT_EQ(second.item, "c");
    // A separator at the end leaves an empty rest, whereas a text without a separator leaves no
    // rest at all. A caller can thus tell one more, empty item from the end of the list.
    EXPECT_EQ(second.rest, "");
    EXPECT_EQ(string_copy_until_separator("  ").item, "");
    EXPECT_EQ(string_copy_until_separator("x").rest, std::nullopt);
}

TEST(Text, SystemVersionsCompareByDigitsAndThenByLetter) {
    // The digits decide first, so B300 passes although B comes before V. With equal digits the
    // letter decides, without regard to case: W282 passes and B282 below does not.
    for (const char* version : {"V282", "v282", "W282", "A283", "B300"}) {
        EXPECT_TRUE(YT_has_min_version(version, "V282")) << version;
    }
    for (const char* version : {"B282", "Z281", "V28", ""})
        EXPECT_FALSE(YT_has_min_version(version, "V282")) << version;
}

TEST(ByteReader, FailsForGoodAtTheEndOfItsRange) {
    const std::array<uint8_t, 5> bytes{1, 2, 3, 4, 5};
    ByteReader reader(bytes);
    EXPECT_EQ(reader.le<uint16_t>(), 0x0201);
    EXPECT_EQ(reader.be<uint16_t>(), 0x0304);
    EXPECT_TRUE(reader.ok());
    // One byte is left, too few for this read. The single-byte read after it would fit, but must
    // also give 0 because the first failure is final.
    EXPECT_EQ(reader.le<uint16_t>(), 0);
    EXPECT_EQ(reader.le<uint8_t>(), 0);
    EXPECT_FALSE(reader.ok());
    // Offset plus length would wrap round to 1 here, so a check of that sum against the size would
    // let the range through.
    EXPECT_FALSE(slice(Bytes(bytes), 2, SIZE_MAX));
}

/// "name(attribute=value;...)[children]" for each element; those named "Skip" are closed unread.
std::string outline(nc_xml_ctx& xml) {
    std::string text;
    // The recursive call uses up all children of the open element and returns when there are no
    // more, after which the element is closed. For "Skip" neither attributes nor children are
    // read, so nc_xmlElClose() itself has to pass over the whole subtree.
    while (const auto name = nc_xmlElOpenNext_GetName(xml)) {
        text += *name;
        if (name != "Skip") {
            text += '(';
            while (const auto attribute = nc_xmlAttrNext_GetData(xml)) {
                text += std::string(attribute->name) + '=' + std::string(attribute->value) + ';';
            }
            text += ")[" + outline(xml) + ']';
        }
        nc_xmlElClose(xml);
    }
    return text;
}

TEST(XmlReader, WalksElementsAndAttributes) {
    // The cases put a double quote and "/>" inside attribute values, where they must not end the
    // value or the element. A text without any element gives an empty outline and does not count
    // as malformed.
    const std::pair<const char*, const char*> cases[] = {
        {"<?xml version=\"1.0\"?>\n<a x = '1\"2' y=\"\">text<b/><c z=\"/>\" /></a>", "a(x=1\"2;y=;)[b()[]c(z=/>;)[]]"},
        {"<a><Skip><_x/><y><z/></y></Skip><b></b></a>", "a()[Skipb()[]]"},
        {"nothing < here", ""},
    };
    for (const auto& [document, expected] : cases) {
        nc_xml_ctx xml = nc_xmlMemOpen(document);
        EXPECT_EQ(outline(xml), expected);
        EXPECT_EQ(xml.depth, 0U);
        EXPECT_FALSE(xml.malformed) << document;
    }
}

TEST(XmlReader, NoticesABrokenDocument) {
    for (const char* document :
         {"<a", "<a>", "<a x", "<a x=", "<a x='1", "<a x=1/>", "<a x y='1'/>", "<a><Skip><b/>"}) {
        nc_xml_ctx xml = nc_xmlMemOpen(document);
        // The reader notices a fault only when it gets there, so the document has to be walked
        // before the flag is checked. The outline itself does not matter.
        outline(xml);
        EXPECT_TRUE(xml.malformed) << document;
    }
}

/// "ID=Value@VersionFrom" for each parameter, then "error:information" if the reader fails.
std::string read_parameters(std::string_view document) {
    // Exactly as long as the document, so that the sanitizer sees a read beyond it.
    const std::vector<char> copy(document.begin(), document.end());
    // The reader works on a view of the copy, so the copy must live as long as the reader.
    KrxParReader reader{{copy.data(), copy.size()}};
    err_rec status;
    std::string text;
    // The loop ends in the same way at the end of the table and at a fault, and the status tells
    // the two apart. Parameters read before a fault stay in the text.
    while (rd_next_xml_krx_par(reader, status) == KrxParResult::Parameter) {
        text += std::to_string(static_cast<int>(reader.parameter.id)) + '=' + std::string(reader.parameter.value) +
                '@' + std::to_string(reader.parameter.version_from) + ' ';
    }
    if (status.failed()) text += std::to_string(static_cast<int>(status.number)) + ':' + std::to_string(status.info);
    return text;
}

std::string table(const std::string& content) {
    return "<KorvexParameters>" + content + "</KorvexParameters>";
}

std::string nested(int depth, const std::string& content) {
    // The group name contains "/>" inside its quotes, so each level also checks that this does not
    // end the tag. A depth of 2 puts two groups around the content.
    return depth == 0 ? content : "<Group Name='a/>b'>" + nested(depth - 1, content) + "</Group>";
}

TEST(ParameterXml, GivesTheEnabledParametersDepthFirstOrTheFault) {
    const std::string one = "<Parameter ID='1' Value='a'/>";
    // A disabled parameter is passed over even without a value. Ten nested groups are accepted and
    // eleven are not. ID 65537 must be refused, since it would turn into 1 if cut to 16 bits. The
    // number after the colon in 32158:2 points to the second parameter of the table, and in
    // 32158:1 to the first.
    const std::pair<std::string, const char*> cases[] = {
        {table(nested(2,
                      "<Parameter ID='9' Disabled='True'/><Parameter ID='2' Value='' VersionFrom='0X10'></Parameter>") +
               "<Empty/>" + one),
         "2=@16 1=a@0 "},
        {"<KorvexParameterTable/>", ""},
        {table(nested(10, one)), "1=a@0 "},
        {table(nested(11, one)), "32155:10"},
        {"", "32152:0"},
        {"<Table/>", "32153:0"},
        {table(one + "<Parameter Value='a'/>"), "1=a@0 32158:2"},
        {table("<Parameter ID='65537' Value='a'/>"), "32158:1"},
        {table("<Parameter ID='1'/>"), "32159:1"},
        {"<KorvexParameters>" + one, "1=a@0 32151:0"},
        {"<KorvexParameters><Parameter ID='1' Value='12", "32151:0"},
    };
    for (const auto& [document, expected] : cases) EXPECT_EQ(read_parameters(document), expected) << document;
}

}  // namespace
}  // namespace krx
