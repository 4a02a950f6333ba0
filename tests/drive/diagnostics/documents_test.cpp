// The documents about axes, and the memory behind them.
#include "drive/services/diagnostics/xml_document.h"
#include "tests/drive/diagnostics/diagnostics_rig.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;

class DiagnosticsDocuments : public DiagnosticsTest {
protected:
    void enter_error(krx::NcAxisStruct& axis, uint16_t number, uint32_t info = 0, uint16_t par_id = 0) {
        const krx::err_rec record{krx::DrvParId{par_id}, krx::NcErrorNumber{number}, info};
        // Going through the library's own entry, instead of writing into the axis structure, makes
        // the documents show what the library itself has recorded.
        library().entry<krx::NcEnterErrorEntry>(krx::NcPseudoIndex::EnterError)(nullptr, &axis.header, &record);
    }
};

TEST_F(DiagnosticsDocuments, TheObjectListNamesEveryAxisAndItsDrive) {
    plant.add_drive(plant.station(3), 0, true);
    // The drive module is an object of the project but no axis, so it must not appear among the
    // five entries below.
    plant.project.objects.push_back(sim::NcObject::drive_module("Module", {.node = 3}));
    plant.add_simulated_drive(5, 2);
    plant.add_hvl_drive(7);
    plant.load_manager();
    // Before the start-up is done, the name of the drive is not known yet and is given as "-".
    EXPECT_EQ(values_of(document(2), "HwNameDrive").at(0), "-");
    plant.await([&] { return plant.manager_status().startup.done != 0; }, 600s);

    // This builds the list again with action 2, now that the drives have answered. Action 11 below
    // needs that list to exist.
    const std::vector<uint32_t> ident = idents();
    ASSERT_THAT(ident, SizeIs(5));
    const std::string list = document(11);
    EXPECT_THAT(list,
                testing::StartsWith(
                    R"(<VDG_Motion_NcObjList NcSwId="KRX10" NcSwVersionString="1.00.0" NcObjNum="5")"
                    R"( NcObjErrorListLen="20"><NcObject Name="Axis3" InterfaceName="IF3")"
                    R"( InterfaceType="POWERLINK" Type="ncAXIS" NodeNumber="3" Channel="1" NcSwId="KRX10" Ident=")" +
                    hex(ident[0]) + R"(" HwNameDrive="SIM-DRIVE" /><NcObject Name="VirtualAxis3")"));
    EXPECT_THAT(list, testing::EndsWith(" /></VDG_Motion_NcObjList>"));
    EXPECT_THAT(values_of(list, "Type"), ElementsAre("ncAXIS", "ncV_AXIS", "ncAXIS", "ncAXIS", "ncAXIS"));
    EXPECT_THAT(values_of(list, "Channel"), ElementsAre("1", "1", "1", "2", "1"));
    EXPECT_EQ(values_of(list, "InterfaceType").back(), "HVL");
    EXPECT_THAT(values_of(list, "HwNameDrive"),
                ElementsAre("SIM-DRIVE", "SIM-DRIVE", "KORVEX Simulation", "KORVEX Simulation", "KORVEX HVL"));
}

TEST_F(DiagnosticsDocuments, AxisInfoShowsTheAxisStructure) {
    plant.boot({.drives = 2});
    const std::vector<uint32_t> ident = idents();
    manager().control.stop = true;  // The structure stays as it is set here.
    // Gives the manager time to act on the stop before the bytes are changed.
    plant.run_for(10ms);

    auto* const bytes = reinterpret_cast<uint8_t*>(&axis(2));
    // The six inputs get the different values 10 to 15, so an input shown under the wrong name is
    // noticed: byte 328 comes out as DigInRefSwitch="10" and byte 333 as DigInEnable="15".
    for (const uint8_t input : {0, 1, 2, 3, 4, 5}) bytes[328 + input] = 10 + input;
    bytes[692] = 2;
    bytes[442] = 3;
    bytes[94] = 4;
    // This word and the one at 1122 have a single bit set, and the document reduces them to "1"
    // for MovementActive and Alarm.
    krx::store_le<uint16_t>(bytes + 648, 0x4000);
    krx::store_le<int32_t>(bytes + 1104, -2'000'000'000);
    // The quotient has no short decimal form. The text must still have enough digits to tell this
    // float from its neighbours.
    krx::store_le<float>(bytes + 1108, -0.1F / 3);
    krx::store_le<uint16_t>(bytes + 1122, 0x100);

    const std::string second = document(3, ident[1]);
    EXPECT_EQ(second,
              R"(<VDG_Motion_AxisInfo Name="Axis2" Drive="SIM-DRIVE"> <Status HomingOK="2" ControllerON="3")"
              R"( SimulationON="4" MovementActive="1" Position="-2000000000" Speed="-0.033333335" DigInEnable="15")"
              R"( DigInTrigger1="13" DigInTrigger2="14" DigInPosHwLimit="11" DigInNegHwLimit="12" DigInRefSwitch="10")"
              R"( Alarm="1" /> </VDG_Motion_AxisInfo>)");
    // Without an ident the result is the documents of the single axes, joined in list order with
    // nothing between them.
    EXPECT_EQ(document(3), document(3, ident[0]) + second);
    EXPECT_EQ(
        document(12),
        R"(<VDG_Motion_BasicInfo ParTraceStatus="0" ParTraceKxModName="-" AxesConfigured="2" AxesInError="1" />)");
}

TEST_F(DiagnosticsDocuments, TheErrorListIsNewestFirstAndKeepsAcknowledgedErrors) {
    plant.boot({.drives = 2});
    const std::vector<uint32_t> ident = idents();
    const std::string none = R"(<VDG_Motion_ErrorList Name="Axis2"> </VDG_Motion_ErrorList>)";
    // An axis without errors still gets its element, so the joined output at the end contains one
    // for Axis2.
    EXPECT_EQ(document(4, ident[1]), none);

    // One day after the epoch, which gives the date 1970-01-02 in the expected text.
    plant.clock().set_real_time(86'400s);
    enter_error(axis(1), 32767);
    enter_error(axis(1), 29250, 37, 111);
    enter_error(axis(1), 5);  // No text is known for it.
    enter_error(axis(1), 64002);
    // Acknowledges one error, the oldest: 32767 gets "1" and the two newer ones keep "0".
    use_axis(1).acknowledge();

    const std::string list = document(4, ident[0]);
    // Error 5 is left out altogether, not shown with an empty text.
    EXPECT_THAT(values_of(list, "Number"), ElementsAre("64002", "29250", "32767"));
    EXPECT_THAT(values_of(list, "Acknowledged"), ElementsAre("0", "0", "1"));
    EXPECT_THAT(values_of(list, "ParID"), ElementsAre("0", "111", "0"));
    EXPECT_THAT(values_of(list, "Text_ParID"), ElementsAre("", testing::Not(""), ""));
    EXPECT_THAT(values_of(list, "Text_Info").at(1), testing::EndsWith(": FB_MC_Power"));
    EXPECT_THAT(list, testing::EndsWith(R"(Text_Number="VDG_Motion_Action: Invalid actionID" Text_Info="")"
                                        R"( Acknowledged="1" Time="1970-01-02T00:00:00.000000" />)"
                                        R"(</VDG_Motion_ErrorList>)"));
    EXPECT_EQ(document(4), list + none);
}

TEST_F(DiagnosticsDocuments, WrappedErrorRingsComeOutWholeBeyondTheDocumentBuffer) {
    plant.boot({.drives = 4});
    const std::vector<uint32_t> ident = idents();
    std::vector<std::string> newest_first;
    // Each axis gets 25 errors, 32740 to 32764, but a list shows 20. The oldest five must have
    // been overwritten.
    for (uint16_t number = 32740; number < 32765; ++number) {
        for (uint8_t node = 1; node <= 4; ++node) {
            // The acknowledgement comes before each new error but the last, so 32763 and 32764 are
            // the two that stay open.
            if (number < 32764) use_axis(node).acknowledge();
            enter_error(axis(node), number, 0, 111);
        }
        newest_first.insert(newest_first.begin(), std::to_string(number));
    }
    // Drops 32744 to 32740 from the end, which leaves 32764 down to 32745.
    newest_first.resize(20);

    std::string each;
    for (const uint32_t one : ident) {
        const std::string list = document(4, one);
        EXPECT_EQ(values_of(list, "Number"), newest_first);
        EXPECT_EQ(std::ranges::count(values_of(list, "Acknowledged"), "0"), 2);
        each += list;
    }
    // Makes sure that the joined lists really exceed the buffer. Otherwise the allocation count
    // below would prove nothing.
    EXPECT_GT(each.size(), 10240U);
    const uint32_t allocations = plant.faults().calls("SM_malloc");
    EXPECT_EQ(document(4), each);
    // The text doubles its room as it grows, and is copied into the output once.
    EXPECT_EQ(plant.faults().calls("SM_malloc") - allocations, 2U);

    // When the room cannot be obtained, the request must end with an error and not with a
    // shortened document.
    plant.faults().fail("SM_malloc");
    EXPECT_EQ(ask(4).number(), 32756);
}

TEST_F(DiagnosticsDocuments, NamesFromTheProjectAndTheDriveAreEscaped) {
    sim::StationDesign station = plant.station(1);
    station.drive.eprom.order_text = "A\"<B>&C";
    plant.add_drive(station);
    plant.project.object("Axis1").with("Name", "Cut&Fold");
    plant.boot();

    const std::string list = document(2);
    EXPECT_THAT(values_of(list, "Name"), ElementsAre("Cut&amp;Fold"));
    EXPECT_THAT(values_of(list, "HwNameDrive"), ElementsAre("A&quot;&lt;B&gt;&amp;C"));
    EXPECT_THAT(document(4), HasSubstr("Cut&amp;Fold"));
    // The name now fills its field without a terminator, so reading has to stop at the end of the
    // field. Its 48 quotation marks become six characters each as &quot;, which makes 288.
    axis(1).header.name.fill('"');
    EXPECT_THAT(values_of(document(3), "Name").at(0), SizeIs(48 * 6));
}

TEST_F(DiagnosticsDocuments, AnyBytesMakeAWellFormedAttribute) {
    const auto element = [&](std::string_view value) {
        // The buffer is too small for nearly any element, so these rows also make the document
        // outgrow it. It has to outlive the document that uses it.
        std::array<char, 8> small{};
        krx::XmlDocument xml(small);
        xml.markup("<E");
        xml.text("A", value);
        xml.markup("/>");
        expect_well_formed(std::string(xml.view()));
        return values_of(std::string(xml.view()), "A").at(0);
    };
    // Valid UTF-8 passes unchanged. Bytes that do not form a valid character are written one by
    // one as references to their own value, such as 0xE4 as &#228;. Tab and line feed become
    // references because a parser would otherwise turn them into blanks, and \x01, which XML does
    // not allow even as a reference, becomes a question mark.
    const std::pair<const char*, const char*> rows[] = {
        {"&amp;'", "&amp;amp;'"},
        {"\t\n\x01", "&#9;&#10;?"},
        {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"\xE4x\xC3", "&#228;x&#195;"},                    // Latin-1, and a sequence that is cut.
        {"\xC0\xAF", "&#192;&#175;"},                      // Longer than need be.
        {"\xED\xA0\x80", "&#237;&#160;&#128;"},            // A surrogate.
        {"\xEF\xBF\xBF", "&#239;&#191;&#191;"},            // No character.
        {"\xF4\x90\x80\x80", "&#244;&#144;&#128;&#128;"},  // Beyond the last one.
    };
    for (const auto& [value, written] : rows) EXPECT_EQ(element(value), written);

    std::string all;
    // The zero byte is included, which works because the value is passed with its length. The
    // result is not compared here: the parser judges it when the rig is destroyed.
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    element(all);
}

TEST_F(DiagnosticsDocuments, OutputsAreReplacedReleasedAndDroppedWithTheirList) {
    plant.boot({.drives = 2});
    // Counted after the boot and before the first request, so the difference covers what the
    // requests allocate.
    const size_t before = plant.heap().blocks();
    const auto held = [&] { return plant.heap().blocks() - before; };
    const auto ask_all = [&] {
        const std::vector<uint32_t> ident = idents();
        for (const uint32_t action : {3, 4, 10, 11, 12}) document(action);
        for (const uint32_t action : {3, 4, 3, 4}) document(action, ident[1]);
        return ident;
    };
    ask_all();
    const size_t bytes = plant.heap().bytes();
    const std::vector<uint32_t> ident = ask_all();
    // The same requests a second time must take no more memory, which shows that a new output
    // replaces the one before it.
    EXPECT_EQ(plant.heap().bytes(), bytes);

    // The entry array, five documents and two of the second axis.
    size_t expected = 8;
    EXPECT_EQ(held(), expected);
    // The first axis was asked for nothing by its ident, so there is nothing to release. The
    // output for all axes is kept separately and must stay.
    document(kRelease | 3, ident[0]);
    EXPECT_EQ(held(), expected);
    for (const uint32_t action : {3, 4}) {
        document(kRelease | action, ident[1]);
        EXPECT_EQ(held(), --expected);
    }
    // Each release frees one block, from 6 down to 1, and the entry array is what remains. Action
    // 11 is missing because it holds no block of its own.
    for (const uint32_t action : {2, 3, 4, 10, 12}) {
        document(kRelease | action);
        EXPECT_EQ(held(), --expected);
    }
}

TEST_F(DiagnosticsDocuments, HeapFailuresAreReportedAndPass) {
    plant.boot({.drives = 1});
    plant.faults().fail("SM_malloc");
    EXPECT_EQ(ask(2).number(), 32756);
    // The failed allocation left no object list, so action 11 has nothing to show.
    EXPECT_EQ(ask(11).number(), 32753);
    // This failure comes later in the same action. The object list is already built by then and
    // just its document is missing, so action 11 works afterwards.
    plant.faults().fail("SM_malloc", 2);
    EXPECT_EQ(ask(2).number(), 32756);
    document(11);

    for (const uint32_t action : {11U, kRelease | 2, 2U}) {
        // Creates an output first, so that each of the three actions has something to free.
        // Getting a new document fails as well when the previous one cannot be given back.
        document(2);
        plant.faults().fail("SM_free");
        EXPECT_EQ(ask(action).number(), 32755) << action;
    }
    // After all these failures the list can still be built, with its one axis.
    EXPECT_THAT(idents(), SizeIs(1));
}

}  // namespace
}  // namespace test
