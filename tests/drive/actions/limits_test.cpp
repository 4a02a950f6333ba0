// The stated limits of object access, actions and parameter lists, each tried just inside and just outside.
#include <functional>

#include "tests/drive/actions/action_rig.h"
#include "tests/drive/support/limit_table.h"
#include "tests/drive/transports/transport_rig.h"

namespace test {
namespace {

using krx::DrvParId;
using krx::NcParListRequest;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// Each of these names a value that many rows below share; the remaining numbers are written out
// where they are used.
constexpr uint16_t kPowerlink = 0x8001;
constexpr uint16_t kWrite = 512;
constexpr uint16_t kRead = 265;

/// A booted drive with its axis, as the neighbouring tests have it, with what the rows of the table need at hand.
class LimitRig : public DriveRig {
public:
    // Every row builds its own rig, so no row sees windows, slots or errors left by another. The
    // requests of the boot are cleared, so the lists of ids begin with the row's own actions.
    explicit LimitRig(const sim::PlantDesign& design = {.drives = 1, .virtual_axes = true}) {
        plant.boot(design);
        plant.run_for(10ms);
        drive().clear_requests();
    }

    sim::ServoDrive& drive() { return plant.drive(1); }

    // Waits for both slots, because a halt and an ordinary command occupy different ones. The wait
    // is bounded to five seconds.
    void finish(const motion::Object& object) {
        const krx::NcObj& record = object_of(object);
        plant.await([&] { return record.command.busy == 0 && record.hprio.busy == 0; }, 5s);
    }

    uint16_t raw(uint16_t type, uint16_t index) {
        return static_cast<uint16_t>(library().ncalloc(kPowerlink, 1, type, index).result);
    }

    // The status argument is optional here, because the hook row tests what happens without it.
    uint16_t with_record(void* request, uint16_t subject, uint16_t action, void* argument = nullptr) {
        const auto entry = library().entry<krx::NcParStructActionEntry>(krx::NcPseudoIndex::ParStructAction);
        return static_cast<uint16_t>(
            entry(library().record(), request, argument, krx::NcSubject{subject}, krx::NcAction{action}, 0));
    }

    // Enters an error directly through the library's entry, without a failing command, so a row
    // can pick any number it needs.
    void enter(const motion::Axis& object, uint16_t number) {
        const krx::err_rec record{DrvParId{7}, krx::NcErrorNumber{number}, 0};
        const auto entry = library().entry<krx::NcEnterErrorEntry>(krx::NcPseudoIndex::EnterError);
        ASSERT_EQ(entry(library().record(), object.handle(), &record), krx::NcIfResult::Ok);
    }

    /// Runs a parameter list on the object and gives the records transferred and the done, error and aborted bytes.
    std::vector<uint32_t> transfer(const motion::Axis& object, uint16_t action, NcParListRequest& request) {
        // The object refers to the caller's request, which must therefore live until finish
        // returns. The four numbers are read after that, when the list has ended.
        object->service.data = &request;
        EXPECT_EQ(act(object, 567, action), 0);
        finish(object);
        return {request.transferred, request.done, request.error, request.aborted};
    }

    std::vector<ErrorRecord> take_errors(const motion::Object& object) {
        std::vector<ErrorRecord> records;
        for (const krx::err_rec& record : object.take_errors()) records.push_back(ErrorRecord::of(record));
        return records;
    }
};

// Records is deduced as the whole array, so the default length is its size in bytes: two records
// of 16 bytes give 32. Rows that need a broken or partial length pass it explicitly.
template <typename Records>
NcParListRequest list_of(Records& records, uint8_t format, uint32_t length = sizeof(Records)) {
    return {.length = length, .records = &records, .format = krx::NcRecordFormat{format}};
}

// The outcome in the order transfer returns it: records transferred, done, error, aborted.
std::vector<uint32_t> done(uint32_t records) {
    return {records, 1, 0, 0};
}

// The number is that of the records transferred before the list failed, so it can be above zero.
std::vector<uint32_t> failed(uint32_t records) {
    return {records, 0, 1, 0};
}

using Limit = LimitRow<>;

// Each row pairs a name with a check that takes nothing and builds what it needs. Values just
// inside and just outside a bound stand side by side, so a bound moved by one fails on one of
// them.
const Limit kLimits[] = {
    {"RawChannelNumberUpToThree",
     [] {
         LimitRig rig({.drives = 1, .channels = 3});
         // The top digit of the index is the channel: 0x3104 is channel 3, class 1, 4 bytes. The
         // rig has three channels, so the limit is met with one that exists.
         EXPECT_EQ(rig.raw(256, 0x3104), 0);
         EXPECT_EQ(rig.raw(257, 0x3104), 0);
         EXPECT_EQ(rig.raw(256, 0x4104), 10703);
         EXPECT_EQ(rig.raw(259, 0x4104), 10703);
     }},
    {"RawTaskClassUpToThree",
     [] {
         LimitRig rig;
         // The second digit is the task class; 3 is accepted and 4 is refused for the types tried
         // here.
         EXPECT_EQ(rig.raw(256, 0x1304), 0);
         EXPECT_EQ(rig.raw(257, 0x1404), 10704);
         EXPECT_EQ(rig.raw(259, 0x1404), 10704);
     }},
    {"RawChannelAndTaskClassLeftZeroCountAsOne",
     [] {
         LimitRig rig;
         // 0x0008 leaves channel and class at zero. The answer 1 to 0x1108 shows that it names the
         // same window, already handed out. For type 259, another class on that window gives
         // 10713.
         EXPECT_EQ(rig.raw(256, 0x0008), 0);
         EXPECT_EQ(rig.raw(256, 0x1108), 1);
         EXPECT_EQ(rig.raw(259, 0x0006), 0);
         EXPECT_EQ(rig.raw(259, 0x1106), 1);
         EXPECT_EQ(rig.raw(259, 0x1206), 10713);
     }},
    {"RawLengthFromOneToTheWindow",
     [] {
         // Two channels, because the accepted one-byte request already claims the window of
         // channel 1; the upper bound is tried on channel 2.
         LimitRig rig({.drives = 1, .channels = 2});
         EXPECT_EQ(rig.raw(256, 0x1100), 10709);
         EXPECT_EQ(rig.raw(256, 0x1101), 0);
         // The low byte is the length. 0x15 is 21, one more than the 20 bytes allowed for type
         // 256, and 0x1D is 29, one more than the 28 for type 257.
         EXPECT_EQ(rig.raw(256, 0x2115), 10709);
         EXPECT_EQ(rig.raw(256, 0x2114), 0);
         EXPECT_EQ(rig.raw(257, 0x111D), 10709);
         EXPECT_EQ(rig.raw(257, 0x111C), 0);
     }},
    {"RawTaskClassOfEachKindOfDrive",
     [] {
         TransportRig rig;
         rig.plant.add_drive(rig.plant.station(1));
         rig.plant.add_hvl_drive(2);
         // Set before the boot; class 1 differs from the manager's, so a mix-up of the two would
         // show.
         rig.plant.project.configuration.hvl[0].task_class = 1;
         rig.plant.add_simulated_drive(3);
         rig.boot();
         const auto raw = [&](uint16_t network, uint16_t node, uint16_t index) {
             return static_cast<uint16_t>(rig.library().ncalloc(network, node, 256, index).result);
         };
         EXPECT_EQ(raw(kPowerlink, 1, 0x1104), 0);
         // A second class is no conflict for type 256 on a network drive: it answers 1, where type
         // 259 in an earlier row gives 10713.
         EXPECT_EQ(raw(kPowerlink, 1, 0x1204), 1);
         // A drive computed in the controller takes the class of its interface, a simulated one the manager's.
         EXPECT_EQ(raw(0x8081, 2, 0x1204), 10704);
         EXPECT_EQ(raw(0x8081, 2, 0x1104), 0);
         EXPECT_EQ(raw(kPowerlink, 3, 0x1104), 10704);
         EXPECT_EQ(raw(kPowerlink, 3, 0x1204), 0);
     }},
    {"QueriesAboutTheDriveOfEachKind",
     [] {
         TransportRig rig;
         rig.plant.add_drive(rig.plant.station(1));
         rig.plant.add_hvl_drive(2);
         rig.plant.project.configuration.hvl[0].task_class = 1;
         rig.plant.add_simulated_drive(3);
         rig.boot();
         const motion::Axis on_network = rig.named("Axis1");
         EXPECT_EQ(act(on_network, 403, 65535), kManagerClass);
         EXPECT_EQ(act(on_network, 403, 65534), rig.drive_record(1).bus);
         // Makes sure that the bus compared above is a real one, since 65535 is the answer for the
         // drives without it.
         EXPECT_NE(act(on_network, 403, 65534), 65535);
         EXPECT_EQ(act(rig.named("HVL1_Axis2"), 403, 65535), 1);
         EXPECT_EQ(act(rig.named("Axis3"), 403, 65535), kManagerClass);
         EXPECT_EQ(act(rig.named("HVL1_Axis2"), 403, 65534), 65535);
         EXPECT_EQ(act(rig.named("Axis3"), 403, 65534), 65535);
         for (const auto& [name, interface] :
              {std::pair<const char*, const char*>{"Axis1", "IF3"}, {"HVL1_Axis2", "HVL1"}, {"Axis3", "IF3"}}) {
             const motion::Axis axis = rig.named(name);
             // Filling with x removes earlier text, so the name and its terminating zero must both
             // come from this action.
             axis->service.text.fill('x');
             EXPECT_EQ(act(axis, 403, 1457), 0);
             EXPECT_STREQ(axis->service.text.data(), interface) << name;
         }
     }},
    {"ACommandQueuedFromAnotherClassTakesItsFirstStepInTheNextCycle",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         // A reference to the live flag, so the checks before and after the cycle read its state
         // at that moment.
         const bool& outstanding = rig.drive_record(1).channels[0].cyclic.outstanding;
         // Class 2 is not the manager's, so the command is just queued: no request is out until
         // the next cycle runs.
         ASSERT_EQ(rig.plant.call_in(2, [&] { return act(axis, 105, 258); }), 0);
         EXPECT_FALSE(outstanding);
         EXPECT_THAT(rig.drive().requested_ids(), testing::IsEmpty());
         rig.plant.run_cycles(1, 1);
         EXPECT_TRUE(outstanding);
         rig.finish(axis);
         EXPECT_THAT(rig.drive().requested_ids(), ElementsAre(93));
     }},
    {"AnObjectWithoutDeploymentIsCountedOnce",
     [] {
         LimitRig rig;
         const uint8_t& counted = rig.drive_record(1).objects_without_mapping;
         // A copy, whereas counted follows the record. The first round raises the count by one,
         // and the second must leave it there although the object is handed out again.
         const uint8_t before = counted;
         for (int round = 0; round < 2; ++round) {
             EXPECT_EQ(static_cast<uint16_t>(rig.library().ncalloc(kPowerlink, 1, 3, 1).result), 0);
             EXPECT_EQ(counted, before + 1);
         }
     }},
    {"ErrorTextNeedsABufferOfForty",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         rig.enter(axis, 32100);
         std::array<char, 80> text{};
         // With 39 characters the call returns Ok and reports the short buffer through status 2;
         // with 40 that status disappears and a text is made.
         EXPECT_EQ(axis.request_error_text(std::span(text).first(39), 20), krx::NcIfResult::Ok);
         EXPECT_EQ(axis->message.text.status, krx::NcTextStatus{2});
         EXPECT_EQ(axis.request_error_text(std::span(text).first(40), 20), krx::NcIfResult::Ok);
         EXPECT_NE(axis->message.text.status, krx::NcTextStatus{2});
         ASSERT_TRUE(rig.plant.run_until([&] { return axis.error_text_ready(); }, 1s));
         EXPECT_NE(text[0], '\0');
     }},
    {"AcknowledgeCountsEachKindToItsBounds",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         const auto counts = [&] {
             const krx::NcErrorCounts& count = axis->message.count;
             return std::vector<int>{count.errors, count.warnings, count.function_block};
         };
         // The numbers sit on the edges of the kinds. 29200 to 29699 count as function block
         // errors, the numbers around them up to 32767 as errors, and 32768 as a warning, which
         // gives 3, 1 and 2.
         for (const uint16_t number : {29199, 29200, 29699, 29700, 32767, 32768}) rig.enter(axis, number);
         // Acknowledging goes in the order of entry, so each line lowers the count of one number:
         // first the error 29199, then the two function block errors, and the warning last.
         const std::vector<std::vector<int>> after_each = {{2, 1, 2}, {2, 1, 1}, {2, 1, 0},
                                                           {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
         EXPECT_EQ(counts(), (std::vector<int>{3, 1, 2}));
         for (const std::vector<int>& pending : after_each) {
             ASSERT_EQ(axis.acknowledge(), krx::NcIfResult::Ok);
             EXPECT_EQ(counts(), pending);
         }
     }},
    {"HookTaskClassFromOneToEight",
     [] {
         LimitRig rig;
         krx::err_rec status;
         krx::NcHookRequest hook{.task_class = 0};
         EXPECT_EQ(rig.with_record(&hook, 65535, 2, &status), 10728);
         hook.task_class = 1;
         EXPECT_EQ(rig.with_record(&hook, 65535, 2), 10729);
         hook.task_class = 9;
         // Both the class and the status are wrong here. The answer is that for the class, so the
         // class is checked first.
         EXPECT_EQ(rig.with_record(&hook, 65535, 2), 10728);
     }},
    {"HardwareInformationOfEightBytesAndSubIndexOne",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         const auto entry = rig.library().entry<krx::NcHardwareInfoEntry>(krx::NcPseudoIndex::HardwareInfo);
         // One byte larger than needed, so that a size of 9 describes the buffer truthfully and is
         // still refused: the size must be exactly 8.
         std::array<uint8_t, 9> out{};
         EXPECT_EQ(entry(axis.handle(), &out, 9, 1), krx::NcIfResult{10732});
         EXPECT_EQ(entry(axis.handle(), &out, 8, 0), krx::NcIfResult{10728});
         EXPECT_EQ(entry(axis.handle(), &out, 8, 1), krx::NcIfResult::Ok);
     }},
    {"HardwareInformationForTheManagersAndTheCncSystemsObjectsOnly",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         const auto entry = rig.library().entry<krx::NcHardwareInfoEntry>(krx::NcPseudoIndex::HardwareInfo);
         // Two separate values are accepted, not a range, so the neighbours on both sides of each
         // are tried.
         for (const auto& [software, result] : {std::pair<uint8_t, uint16_t>{128, 0},
                                                {144, 0},
                                                {127, 10743},
                                                {129, 10743},
                                                {143, 10743},
                                                {145, 10743}}) {
             SCOPED_TRACE(static_cast<int>(software));
             // The mark is changed in the live object, so one rig can play the objects of several
             // kinds of software.
             object_of(axis).software_id = krx::NcSoftwareId{software};
             std::array<uint8_t, 8> out{};
             EXPECT_EQ(entry(axis.handle(), &out, 8, 1), krx::NcIfResult{result});
             if (result == 0) {
                 // On success the last byte repeats the mark just set, which proves that it is
                 // read on each call.
                 EXPECT_THAT(std::span(out).last(2), ElementsAre(0, software));
             }
         }
     }},
    {"SafetyRecordNameOfUpTo47Characters",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         const auto entry = krx::head_of(axis.handle()->object).entries->vgx_action_hw;
         // A name of 48 characters is not refused but cut: the record holds 47 and ends with a
         // zero.
         for (const size_t length : {47U, 48U}) {
             SCOPED_TRACE(length);
             // Clearing first leaves a zero after the shorter name, so its length is really 47.
             axis.handle()->name.fill('\0');
             std::fill_n(axis.handle()->name.begin(), length, 'n');
             std::array<uint8_t, 4> out{};
             ASSERT_EQ(entry(axis.handle(), krx::NcSafetyAction{1}, &out, 4), krx::NcIfResult::Ok);
             const krx::NcSafetyRecord& record = *krx::load_le<krx::NcSafetyRecord*>(out.data());
             EXPECT_EQ(std::string(record.name.data()), std::string(47, 'n'));
         }
         // The size must match the four bytes of an address; one more and one less are both
         // refused.
         std::array<uint8_t, 5> out{};
         EXPECT_EQ(entry(axis.handle(), krx::NcSafetyAction{1}, &out, 5), krx::NcIfResult{10732});
         EXPECT_EQ(entry(axis.handle(), krx::NcSafetyAction{1}, &out, 3), krx::NcIfResult{10732});
     }},
    {"SafetyDataOfAnAxisOnAPowerlinkInterfaceOnly",
     [] {
         const auto safety = [](const motion::Axis& axis, uint16_t action, uint32_t size) {
             const auto entry = krx::head_of(axis.handle()->object).entries->vgx_action_hw;
             std::array<uint8_t, 48> out{};
             return static_cast<uint16_t>(entry(axis.handle(), krx::NcSafetyAction{action}, &out, size));
         };
         {
             // The block ends this rig before the next one is built, so the two plants do not
             // exist at the same time.
             TransportRig rig;
             rig.plant.add_drive(rig.plant.station(1));
             rig.plant.add_hvl_drive(2);
             rig.plant.add_simulated_drive(3);
             rig.boot();
             EXPECT_EQ(safety(rig.named("Axis1"), 1, 4), 0);
             EXPECT_EQ(safety(rig.named("HVL1_Axis2"), 1, 4), 10734);
             EXPECT_EQ(safety(rig.named("Axis3"), 1, 4), 0);
         }
         LimitRig rig;
         EXPECT_EQ(safety(rig.use_virtual_axis(1), 1, 4), 10724);
         const motion::Axis axis = rig.use_axis(1);
         const auto entry = krx::head_of(axis.handle()->object).entries->vgx_action_hw;
         std::array<uint8_t, 4> address{};
         ASSERT_EQ(entry(axis.handle(), krx::NcSafetyAction{1}, &address, 4), krx::NcIfResult::Ok);
         // Three data bytes hold 24 bits, and each bit takes one byte of output, which matches the
         // size of 24 asked for below.
         krx::load_le<krx::NcSafetyRecord*>(address.data())->out = {.valid = 1, .length = 3};
         EXPECT_EQ(safety(axis, 2, 24), 0);
         // Clears the state by hand instead of stopping the drive. The data is refused from then
         // on, but the record's address is still given out.
         axis->network.initialised = 0;
         EXPECT_EQ(safety(axis, 2, 24), 10733);
         EXPECT_EQ(safety(axis, 1, 4), 0);
     }},
    {"SetUpSubjectsFrom16525To16528",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         EXPECT_EQ(act(axis, 16524, 260), 10722);
         EXPECT_EQ(act(axis, 16529, 260), 10722);
         for (const uint16_t subject : {16525, 16528}) {
             EXPECT_EQ(act(axis, subject, 260), 0) << subject;
             // The code is the subject less 16384, so 16525 gives 141 and 16528 gives 144.
             EXPECT_EQ(axis->setup.code, krx::NcSetupCode{static_cast<uint16_t>(subject - 16384)});
             // Frees the command slot; otherwise the next subject would be answered with 1.
             rig.finish(axis);
         }
     }},
    {"MovementSubjectsFrom131To134",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         // The range is tried again with an offset of 8192: 8322 is 8192 plus 130 and 8327 is 8192
         // plus 135. 12418 is 12288 plus 130.
         for (const uint16_t subject : {135, 8322, 8327, 12418}) EXPECT_EQ(act(axis, subject, 260), 10722) << subject;
         // 130 lies just below the range but is a subject of its own, so here the action is
         // refused and not the subject.
         EXPECT_EQ(act(axis, 130, 260), 10723);
         for (const uint16_t subject : {131, 134, 8323, 8326}) {
             EXPECT_EQ(act(axis, subject, 260), 0) << subject;
             rig.finish(axis);
         }
         // The writes are compared in order and as a whole list, so a write caused by a refused
         // subject would show up as well.
         EXPECT_EQ(rig.drive().written_ids(), (std::vector<uint16_t>{168, 169, 168, 169}));
     }},
    {"ReservedParameterIdsFrom0x8400To0xF7FF",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         // The two inner values are the first and last reserved ids, the two outer ones their
         // neighbours.
         for (const uint16_t id : {0x83FF, 0x8400, 0xF7FF, 0xF800}) {
             krx::NcParValueRecord records[] = {{DrvParId{id}}};
             NcParListRequest request = list_of(records, 2);
             rig.transfer(axis, kWrite, request);
         }
         const std::vector<ErrorRecord> errors = rig.take_errors(axis);
         EXPECT_THAT(errors, Contains(ErrorRecord{32191, 1, 0x8400}));
         EXPECT_THAT(errors, Contains(ErrorRecord{32191, 1, 0xF7FF}));
         // The outer ids may fail for other reasons, so the check is just that this error is not
         // among the records.
         EXPECT_THAT(errors, Not(Contains(ErrorRecord{32191, 1, 0x83FF})));
         EXPECT_THAT(errors, Not(Contains(ErrorRecord{32191, 1, 0xF800})));
         // An id past the range is passed on: the drive itself is asked for it.
         EXPECT_THAT(rig.drive().requested_ids(), Contains(0xF800));
     }},
    {"RecordDataUpToSixBytes",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         krx::NcParValueRecord six[] = {{DrvParId{1070}, {}, {1, 2, 3, 4, 5, 6}}};
         NcParListRequest request = list_of(six, 2);
         rig.transfer(axis, kWrite, request);
         // Other errors are tolerated here, since the row is about the length alone. That the
         // drive received the request shows that six bytes were let through.
         EXPECT_THAT(rig.take_errors(axis), Not(Contains(testing::Field(&ErrorRecord::number, 32185))));
         EXPECT_THAT(rig.drive().requested_ids(), ElementsAre(1070));
         krx::NcParValueRecord longer[] = {{DrvParId{1171}}};
         NcParListRequest too_long = list_of(longer, 2);
         // The parameter needs more than a record can carry, so the list fails before a record is
         // transferred.
         EXPECT_EQ(rig.transfer(axis, kWrite, too_long), failed(0));
         EXPECT_THAT(rig.take_errors(axis), ElementsAre(ErrorRecord{32185, 0, 1171}));
     }},
    {"LongTextUpToThirteenCharacters",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         // The text has exactly thirteen characters, which leaves room for the terminating zero.
         krx::NcParLongTextRecord records[] = {{DrvParId{161}, {"1.00000000000"}}};
         NcParListRequest fits = list_of(records, 3);
         EXPECT_EQ(rig.transfer(axis, kWrite, fits), done(1));
         EXPECT_EQ(rig.drive().parameters().get<float>(161), 1.0F);
         // Fills the whole field with digits, so no terminating zero remains and the text is
         // refused.
         records[0].text.fill('1');
         NcParListRequest fills = list_of(records, 3);
         EXPECT_EQ(rig.transfer(axis, kWrite, fills), failed(0));
         EXPECT_THAT(rig.take_errors(axis), ElementsAre(ErrorRecord{32177, 0, 161}));
     }},
    {"ListLengthCountsWholeRecords",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         // A record takes 16 bytes, so the lengths 15, 16, 31 and 32 hold 0, 1, 1 and 2 whole
         // records. A remainder is ignored, but a list without one whole record is an error.
         krx::NcParLongTextRecord records[2] = {{DrvParId{161}, {"1"}}, {DrvParId{162}, {"2"}}};
         for (const uint16_t action : {kWrite, kRead}) {
             SCOPED_TRACE(action);
             NcParListRequest short_of_one = list_of(records, 3, 15);
             EXPECT_EQ(rig.transfer(axis, action, short_of_one), failed(0));
             EXPECT_THAT(rig.take_errors(axis), ElementsAre(ErrorRecord{32183}));
             NcParListRequest one = list_of(records, 3, 16);
             EXPECT_EQ(rig.transfer(axis, action, one), done(1));
             NcParListRequest short_of_two = list_of(records, 3, 31);
             EXPECT_EQ(rig.transfer(axis, action, short_of_two), done(1));
             NcParListRequest two = list_of(records, 3, 32);
             EXPECT_EQ(rig.transfer(axis, action, two), done(2));
         }
     }},
    {"AReadGoesOnPastNumbersFrom32768",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         krx::NcParValueRecord three[] = {{DrvParId{119}}, {DrvParId{120}}, {DrvParId{121}}};
         // The refused parameter is in the middle, so the count of transferred records tells a
         // list that stopped (1) from one that went on (3).
         rig.drive().faults.refuse(120, 32767);
         NcParListRequest error = list_of(three, 2);
         EXPECT_EQ(rig.transfer(axis, kRead, error), failed(1));
         rig.drive().faults.refuse(120, 32768);
         NcParListRequest warning = list_of(three, 2);
         // With 32768 the list reaches its end and reports done and error together.
         EXPECT_EQ(rig.transfer(axis, kRead, warning), (std::vector<uint32_t>{3, 1, 1, 0}));
         EXPECT_THAT(rig.take_errors(axis), ElementsAre(ErrorRecord{32767, 0, 120}, ErrorRecord{32768, 0, 120}));
     }},
    {"TheSameListRecordRunsAgain",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         krx::NcParValueRecord two[] = {{DrvParId{119}, {}, {1}}, {DrvParId{120}, {}, {2}}};
         NcParListRequest request = list_of(two, 2);
         EXPECT_EQ(rig.transfer(axis, kWrite, request), done(2));
         // Just the value changes, not the request, so the drive shows whether the records are
         // read anew on the second run.
         two[1].value[0] = 5;
         EXPECT_EQ(rig.transfer(axis, kWrite, request), done(2));
         EXPECT_EQ(rig.drive().parameters().get<int32_t>(120), 5);

         // Seven bytes are less than one record, so this run fails. The next one uses the same
         // request and must end without the error byte from here.
         request.length = 7;
         EXPECT_EQ(rig.transfer(axis, kWrite, request), failed(0));
         request.length = sizeof(two);
         two[1].value[0] = 6;
         EXPECT_EQ(rig.transfer(axis, kWrite, request), done(2));
         EXPECT_EQ(rig.drive().parameters().get<int32_t>(120), 6);
         EXPECT_THAT(rig.take_errors(axis), ElementsAre(ErrorRecord{32183}));
     }},
    {"TwoListsOfOneChannelPostedBeforeTheirTaskRuns",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         const motion::Axis virtual_axis = rig.use_virtual_axis(1);
         krx::NcParValueRecord first[] = {{DrvParId{119}, {}, {1}}, {DrvParId{120}, {}, {2}}};
         krx::NcParValueRecord second[] = {{DrvParId{404}, {}, {3}}, {DrvParId{405}, {}, {4}}};
         NcParListRequest of_axis = list_of(first, 2);
         NcParListRequest of_virtual_axis = list_of(second, 2);
         axis->service.data = &of_axis;
         virtual_axis->service.data = &of_virtual_axis;
         ASSERT_EQ(act(axis, 567, kWrite), 0);
         ASSERT_EQ(act(virtual_axis, 567, kWrite), 0);
         // The slot belongs to the object: the axis is busy, while the virtual axis of the same
         // channel could still accept its list.
         EXPECT_EQ(act(axis, 567, kWrite), 1);
         rig.finish(axis);
         rig.finish(virtual_axis);
         EXPECT_EQ(std::vector<uint32_t>({of_axis.transferred, of_axis.done, of_axis.error}),
                   (std::vector<uint32_t>{2, 1, 0}));
         EXPECT_EQ(std::vector<uint32_t>({of_virtual_axis.transferred, of_virtual_axis.done, of_virtual_axis.error}),
                   (std::vector<uint32_t>{2, 1, 0}));
         // Both lists must arrive in full, but the order in which they share the channel is left
         // open.
         EXPECT_THAT(rig.drive().written_ids(), testing::UnorderedElementsAre(119, 120, 404, 405));
     }},
    {"TwoHaltsOfOneChannelPostedBeforeTheirTaskRuns",
     [] {
         LimitRig rig;
         const motion::Axis axis = rig.use_axis(1);
         const motion::Axis virtual_axis = rig.use_virtual_axis(1);
         // All three calls are made within one call in class 2, so both halts are posted before
         // the manager's task can work on either. The repeated halt finds its slot busy.
         rig.plant.call_in(2, [&] {
             EXPECT_EQ(act(axis, 3, 261), 0);
             EXPECT_EQ(act(virtual_axis, 3, 261), 0);
             EXPECT_EQ(act(axis, 3, 261), 1);
         });
         rig.finish(axis);
         rig.finish(virtual_axis);
         EXPECT_THAT(rig.drive().written_ids(), testing::UnorderedElementsAre(176, 576));
         // Both axes must come to rest, so neither halt may replace the other.
         EXPECT_TRUE(rig.plant.run_until([&] { return axis.standing() && virtual_axis.standing(); }, 10ms));
     }},
};

// Holds no state of its own; the parameter is a row of the table, and the row brings its own rig.
class ObjectServiceLimits : public testing::TestWithParam<Limit> {};

TEST_P(ObjectServiceLimits, HoldOnBothSides) {
    GetParam().check();
}

// Makes one test of each row, so a failing limit is reported by itself and the remaining rows
// still run.
INSTANTIATE_TEST_SUITE_P(, ObjectServiceLimits, testing::ValuesIn(kLimits), RowName{});

}  // namespace
}  // namespace test
