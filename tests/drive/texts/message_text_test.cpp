// Asks the loaded module for the texts of errors, from its own table and from error-text modules.
#include <functional>
#include <string>
#include <vector>

#include "sim/project/error_text_module.h"
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using krx::NcIfResult;
using krx::NcTextMode;
using krx::NcTextStatus;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

/// A request in the application's memory.
struct Request {
    static constexpr uint16_t kColumns = 80;

    // Fills the block for parameter 1100 and error 32269 with information 10. The block points
    // into the buffer of the same object, so a copy of a Request would still have its text written
    // into the original.
    explicit Request(std::string_view table = "") {
        block.record = {krx::DrvParId{1100}, krx::NcErrorNumber{32269}, 10};
        // The count starts at 9, a number that three lines of buffer cannot produce, so a count of
        // 0 after a call shows that the call has reset it.
        block.text = {
            .lines = 9, .format = 1, .columns = kColumns, .buffer_size = buffer.size(), .buffer = buffer.data()};
        // copy() adds no NUL. The rest of the field is 0 because the block is value-initialised.
        table.copy(block.text.table.data(), block.text.table.size());
    }

    // Returns the request itself, so that a check can follow in the same expression, for which a
    // temporary lives long enough. A request that the idle task is to serve later needs a variable
    // that outlives the task's work.
    Request& send(DriveRig& rig, NcTextMode mode = NcTextMode::AtOnce) {
        const auto entry = rig.library().entry<krx::NcMessageTextEntry>(krx::NcPseudoIndex::MessageText);
        entry(rig.library().record(), &block, mode);
        return *this;
    }

    // Each line is read up to its NUL and copied, so the result may outlive the request.
    std::vector<std::string> lines() const {
        std::vector<std::string> texts;
        for (size_t line = 0; line < block.text.lines; ++line) texts.emplace_back(&buffer[line * kColumns]);
        return texts;
    }

    // The buffer holds a reason only after a failure. In other states it may still be full of '?'
    // without a NUL, so it is not read then.
    std::string refusal() const { return block.text.status == NcTextStatus::Failed ? buffer.data() : "none"; }

    std::vector<char> buffer = std::vector<char>(3 * kColumns, '?');
    krx::NcMsgBlock block{};
};

const auto kEnglish =
    ElementsAre("Trace: Data", "Trace: Too many test data points defined for one trace channel", "Maximum value: 10");

using MessageText = DriveTest;

TEST_F(MessageText, IsComposedAtOnceOrByTheIdleTask) {
    plant.load_manager({.drives = 1});
    EXPECT_THAT(Request().send(*this).lines(), kEnglish);

    Request later;
    // The request points to this record, which takes precedence over the one inside the block. It
    // has to stay valid until the idle task has composed the text.
    const krx::err_rec elsewhere{.number = krx::NcErrorNumber{32401}};
    later.block.text.record = &elsewhere;
    later.send(*this, NcTextMode::InIdleTask);
    // The call has only queued the request: no lines yet, but no error either. A count other than
    // 0 is the sign that the text is there.
    EXPECT_THAT(later.lines(), IsEmpty());
    EXPECT_EQ(later.block.text.status, NcTextStatus::Ok);
    plant.await([&] { return later.block.text.lines != 0; });
    EXPECT_THAT(later.lines(), ElementsAre("No data object name specified"));
}

TEST_F(MessageText, OfAnObjectIsThatOfTheErrorShownWhenItWasAskedFor) {
    plant.load_manager({.drives = 1});
    const motion::Axis used = use_axis(1);
    const auto enter = library().entry<krx::NcEnterErrorEntry>(krx::NcPseudoIndex::EnterError);
    // The first of the two errors is the one shown, and the second waits behind it.
    for (const krx::err_rec error : {krx::err_rec{.number = krx::NcErrorNumber{29250}, .info = 37},
                                     krx::err_rec{.number = krx::NcErrorNumber{32401}}}) {
        ASSERT_EQ(enter(library().record(), used.handle(), &error), NcIfResult::Ok);
    }

    std::array<char, 80> buffer{};
    ASSERT_EQ(used.request_error_text(buffer, 40), NcIfResult::Ok);
    // Acknowledging before the idle task has run moves the object on from the first error. The
    // text below still has to be that of error 29250, so the request must have kept the error it
    // was made for.
    ASSERT_EQ(used.acknowledge(), NcIfResult::Ok);
    plant.await([&] { return used.error_text_ready(); });
    EXPECT_EQ(used->message.text.lines, 2);
    EXPECT_STREQ(&buffer[0], "Function block error 29250");
    EXPECT_STREQ(&buffer[40], "Function block: FB_MC_Power");
}

TEST_F(MessageText, ARequestThatCannotBeServedSaysWhy) {
    plant.load_manager({.drives = 1});
    Request without_buffer;
    without_buffer.block.text.buffer = nullptr;
    EXPECT_EQ(without_buffer.send(*this).block.text.status, NcTextStatus::NoBuffer);

    Request small;
    // One byte less than the smallest buffer that the request would need here is enough for a
    // refusal. There is no reason in the text: only the status tells, and the buffer keeps its
    // '?'.
    small.block.text.buffer_size = 39;
    EXPECT_EQ(small.send(*this, NcTextMode::InIdleTask).block.text.status, NcTextStatus::BufferTooSmall);
    EXPECT_THAT(small.lines(), IsEmpty());
    EXPECT_EQ(small.buffer[0], '?');

    EXPECT_EQ(Request().send(*this, NcTextMode{2}).refusal(), "Invalid mode: 2");
    // With the write to the queue failing, the request cannot reach the idle task, and the caller
    // learns this at once.
    plant.faults().fail("RtkWriteFifo");
    EXPECT_THAT(Request().send(*this, NcTextMode::InIdleTask).refusal(), StartsWith("NcIdleTask message error: "));
}

TEST_F(MessageText, AfterAFailedStartOnlyTheInformationIsLeft) {
    // Has to be set before the manager is loaded, as the queue of the idle task is created during
    // the start.
    plant.faults().fail("RtkCreateFifo");
    plant.load_manager({.drives = 1});
    EXPECT_EQ(Request().send(*this, NcTextMode::InIdleTask).refusal(), "NcIdleTask ID zero: Text not possible");
    // A request served at once needs no idle task, but the text tables are missing as well, so
    // only the information remains.
    EXPECT_THAT(Request().send(*this).lines(), ElementsAre("Info: 10"));
}

// Error-text modules.

const auto kGerman = ElementsAre("Parameter 1100", "Fehler 32269", "Wert: 10");

TEST(ErrorTextModules, ServeTheirLanguageWithEitherModuleInterface) {
    const sim::NcModuleDesign module = sim::error_text_module(german_texts("de"));
    // The same texts, but with another module version and the manager's version stored in the info
    // field, highest byte first. Both forms have to be accepted.
    sim::NcModuleDesign versioned_inside = module;
    versioned_inside.name = "de2";
    versioned_inside.version = 0x0100;
    krx::store_be(&versioned_inside.info[6], sim::kManagerVersion);
    sim::NcModuleDesign foreign = module;
    foreign.name = "cnc";
    // With another software ID the module is not taken for an error-text module, though its
    // contents are the same, so its name is unknown as a table.
    foreign.software_id = 144;

    for (const bool old_interface : {false, true}) {
        DriveRig rig;
        // The choice has to be made before the manager is loaded, since that is when the modules
        // are looked up.
        if (old_interface) sim::ModuleStore::offer_old_interface_only();
        for (const auto& each : {module, versioned_inside, foreign}) rig.plant.install(each);
        rig.plant.load_manager({.drives = 1});
        EXPECT_THAT(Request("de").send(rig).lines(), kGerman);
        EXPECT_THAT(Request("de2").send(rig).lines(), kGerman);
        EXPECT_THAT(Request().send(rig).lines(), kEnglish);
        EXPECT_EQ(Request("cnc").send(rig).refusal(), "The Error Text table does not exist");
    }
}

TEST(ErrorTextModules, AFaultyOneIsMarkedAndDoesNotStopTheStart) {
    using Module = sim::NcModuleDesign;
    // Lowers only the first byte of the section, which counts the records, and leaves the size of
    // the section as it is.
    const auto drop_last_record = [](sim::Blob& index) { --index[0]; };
    // The information mostly names the section at fault: 1 for section1, 2 for the data, 3 and 4
    // for the further ones. For 32106 and 32107 it is the number that was put in, 7 and 9.
    const struct {
        std::function<void(Module&)> damage;
        const char* fault;
    } cases[] = {
        {[](Module& m) { ++m.version; }, "32102 (Info: 0)"},
        {[](Module& m) { m.further_sections.pop_back(); }, "32103 (Info: 4)"},
        {[](Module& m) { m.section1.clear(); }, "32104 (Info: 1)"},
        {[](Module& m) { m.data.clear(); }, "32104 (Info: 2)"},
        {[](Module& m) { m.section1.resize(4); }, "32105 (Info: 1)"},
        {[](Module& m) { m.further_sections[0].resize(600); }, "32105 (Info: 3)"},
        {[](Module& m) { sim::put_le(m.section1, 2, 4, 1'000'000); }, "32105 (Info: 2)"},
        {[](Module& m) { sim::put_le(m.section1, 8, 3, 0xFFFFFF); }, "32105 (Info: 2)"},
        {[](Module& m) { m.section1.back() = 255; }, "32105 (Info: 2)"},
        {[](Module& m) { m.further_sections[1].back() = 'x'; }, "32105 (Info: 4)"},
        {[](Module& m) { sim::put_le(m.section1, 12, 2, 7); }, "32106 (Info: 7)"},
        {[](Module& m) { sim::put_le(m.further_sections[0], 6, 2, 9); }, "32107 (Info: 9)"},
        {[&](Module& m) { drop_last_record(m.section1); }, "32108 (Info: 0)"},
        {[&](Module& m) { drop_last_record(m.further_sections[0]); }, "32109 (Info: 0)"},
    };

    DriveRig rig;
    const Module sound = sim::error_text_module(german_texts("de"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case damages a fresh copy, so the faults do not add up, and the name built from the
        // index leads back to its row.
        Module module = sound;
        module.name = "bad" + std::to_string(i);
        cases[i].damage(module);
        rig.plant.install(module);
    }
    // Installed after all the damaged ones, so it is only served if none of them ends the search.
    rig.plant.install(sound);
    rig.plant.load_manager({.drives = 1});

    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Request("bad" + std::to_string(i)).send(rig).refusal(),
                  std::string("Error Text init error: ") + cases[i].fault)
            << i;
    }
    EXPECT_THAT(Request("de").send(rig).lines(), kGerman);
    // A faulty module is reported only to those who ask for its texts; the axis shows no error.
    EXPECT_THAT(errors_of(rig.axis(1)), IsEmpty());
}

TEST(ErrorTextModules, NoMemoryForOneIsAnInitError) {
    const sim::NcModuleDesign module = sim::error_text_module(german_texts("de"));
    uint32_t allocations = 0;
    {
        DriveRig rig;
        rig.plant.install(module);
        // Runs phase 0 alone to learn how many allocations it makes. The second rig has to install
        // the same module, or the count would point to another allocation.
        rig.plant.open_manager({.drives = 1}).init(0);
        allocations = rig.plant.faults().calls("SM_malloc");
    }
    // The text element is the last thing that phase 0 allocates.
    DriveRig rig;
    rig.plant.install(module);
    // Lets the allocation with that number fail while the earlier ones succeed.
    rig.plant.faults().fail("SM_malloc", allocations);
    rig.plant.load_manager({.drives = 1});
    // Unlike a damaged module, missing memory ends the start: the axis shows the error and the
    // idle task does not exist.
    EXPECT_THAT(errors_of(rig.axis(1)), ElementsAre(32100));
    EXPECT_FALSE(rig.plant.task("Krx10NcIdleTask"));
}

}  // namespace
}  // namespace test
