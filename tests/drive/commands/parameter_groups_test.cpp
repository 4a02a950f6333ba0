// The parameter groups: what each sends, and how a list fares with errors.
#include "tests/drive/commands/command_rig.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Initialises a subject's group. Action 770, used further down, is 512 + 258: it initialises and
// then writes the value 258.
constexpr uint16_t kInit = 512;

// Each row pairs a parameter number with the byte offset of its field in the axis object, and with
// a width where that is given. Row order counts, as the writes are compared as a sequence. In
// subject 261 the constants 0 to 3 must each come just before the fields at 660, 664, 668 and 672.
struct Group {
    uint16_t subject;
    uint16_t flag;  ///< Its parameters follow the flag's word and end before `end`.
    uint16_t end;
    std::vector<Row> of_axis;
    // Left empty where a virtual axis sends nothing, as for subjects 103 and 106; the flag must
    // still become 1.
    std::vector<Row> of_virtual_axis = {};
};

// clang-format off
const std::vector<Group> kGroups{
    {2, 372, 440,
     {{119, 376}, {120, 380}, {121, 384}, {122, 388}, {123, 392}, {124, 396}, {125, 400}, {150, 404}, {126, 408},
      {127, 412}, {99, 420}, {98, 424}, {635, 428}, {1150, 432}, {1163, 436}},
     {{415, 400}}},
    {103, 356, 372, {{672, 360, 1}, {673, 364}, {674, 368}}},
    {130, 744, 784,
     {{161, 760}, {162, 764}, {163, 768}, {164, 772}, {165, 776}, {166, 780}},
     {{404, 760}, {405, 764}, {406, 768}, {407, 772}, {408, 776}, {409, 780}}},
    {261, 652, 688,
     {constant(173, 0), {174, 660, 1}, {175, 661, 1}, constant(173, 1), {174, 664, 1}, {175, 665, 1},
      constant(173, 2), {174, 668, 1}, {175, 669, 1}, constant(173, 3), {174, 672, 1}, {175, 673, 1},
      {1193, 676, 1}, {1618, 680}, {197, 684, 1}},
     {constant(624, 0), {625, 660, 1}, constant(624, 1), {625, 664, 1},
      constant(624, 2), {625, 668, 1}, constant(624, 3), {625, 672, 1}}},
    {106, 688, 744, {{153, 708}, {154, 712}, {155, 716}, {158, 728}, {1189, 732}, {1188, 736}, {1182, 740}}},
};

// Expected in each controller case below, whatever the modes; the same holds for the feed-forward
// rows.
const std::vector<Row> kPositionAndSpeed{
    {100, 444}, {101, 448}, {102, 452}, {103, 456}, {104, 460}, {105, 464}, {253, 468}, {255, 472}, {283, 476}};
const std::vector<Row> kFeedForward{{746, 588}, {87, 592}, {89, 596}, {24, 600}, {301, 604}, {747, 608}};
// clang-format on

std::vector<Row> joined(std::initializer_list<std::vector<Row>> parts) {
    std::vector<Row> rows;
    for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// Runs all groups on a fresh rig per axis kind. The controller, subject 105, comes last because it
// is what a real axis still needs to count as initialised, while a virtual axis already counts
// without it.
TEST(ParameterGroups, SendTheirFieldsInOrder) {
    for (const bool is_virtual : {false, true}) {
        CommandRig rig(is_virtual);
        for (const Group& group : kGroups) {
            SCOPED_TRACE(testing::Message() << "subject " << group.subject << (is_virtual ? ", virtual" : ""));
            // Subject 130 is filled from 756 instead of 748, so the bytes just behind its flag
            // keep their values.
            rig.fill(group.subject == 130 ? 756 : group.flag + 4, group.end);
            rig.drive().clear_requests();
            rig.run(group.subject, kInit);
            EXPECT_EQ(rig.writes(), rig.expected(is_virtual ? group.of_virtual_axis : group.of_axis));
            EXPECT_EQ(rig.bytes()[group.flag], 1);
        }
        EXPECT_EQ(rig.object->global.initialised, is_virtual ? 1 : 0) << "an axis still lacks its controller";
        rig.run(105, kInit);
        EXPECT_EQ(rig.object->global.initialised, 1);
        EXPECT_THAT(errors_of(*rig.object), IsEmpty());
    }
}

// Input i becomes bit i of each set. Bit 0x001 of the config goes to 186: inputs 0, 2 and 4 give
// 0b10101. Bit 0x002 goes to 583: inputs 1 and 2. Set 184 takes inputs 1 and 4, which have both
// 0x100 and 0x020; input 2 has only the former and input 3 only the latter, so neither counts.
TEST(ParameterGroups, DigitalInputsBecomeThreeBitSets) {
    CommandRig rig;
    rig.object->digital_inputs.config = {0x001, 0x122, 0x103, 0x020, 0x121};
    rig.run(102, kInit);
    EXPECT_THAT(rig.writes(), ElementsAre(Write{186, {0b10101}}, Write{184, {0b10010}}, Write{583, {0b00110}}));
}

TEST(ParameterGroups, ControllerSendsWhatItsModesNeed) {
    CommandRig rig;
    krx::NcAxisController& controller = rig.object->controller;
    rig.fill(444, 648);
    // Must follow the fill, which would overwrite the types. A filter of type 0 sends its type
    // alone (1030 and 1032 below), while the middle one keeps its filled type and sends its
    // parameters first and its type, 1031, after them.
    controller.filters[0].type = controller.filters[2].type = 0;
    const std::vector<Row> filters{constant(1030, 0), {1034, 512},   {1037, 516},   {1040, 520},    {1043, 524},
                                   {1046, 528},       {825, 532, 2}, {828, 534, 2}, {1031, 508, 2}, constant(1032, 0)};
    // The calls build on each other, since the drive keeps its mode from one to the next. After
    // the last write the controller must still ask for 178 before it counts as initialised.
    const auto expect_sent = [&](uint8_t mode, uint16_t position_mode, uint16_t speed_mode,
                                 const std::vector<Row>& rows) {
        controller.mode = mode;
        controller.position_mode = position_mode;
        controller.speed_mode = speed_mode;
        rig.drive().clear_requests();
        rig.run(105, kInit);
        EXPECT_EQ(rig.writes(), rig.expected(rows));
        EXPECT_EQ(rig.drive().requested_ids().back(), 178);
        EXPECT_EQ(controller.initialised, 1);
    };

    expect_sent(1, 0, 0, joined({{constant(1393, 0), constant(1630, 0)}, kPositionAndSpeed, kFeedForward, filters}));
    // The change from mode 1 to 7 puts 328 in front. A position or speed mode of 0 is sent before
    // the parameters, any other value after them, so here 3 and 5 close the list.
    expect_sent(7, 3, 5,
                joined({{constant(328, 7)},
                        kPositionAndSpeed,
                        {{653, 564, 1}, {654, 565, 1}, {957, 580}},
                        kFeedForward,
                        filters,
                        {{1600, 624}, {1626, 628}, {1601, 632}, {1627, 636}, {1602, 640}, {1603, 644}},
                        {{1628, 616}, {1585, 620}, constant(1393, 3), constant(1630, 5)}}));

    // The drive is in mode 7 by now.
    controller.mode_parameters.par654 = 0;
    // Position mode 0 now leads and speed mode 4 ends the list. With 654 at zero, 655 to 657 are
    // sent as well; with its filled value they were left out.
    expect_sent(7, 0, 4,
                joined({{constant(1393, 0)},
                        kPositionAndSpeed,
                        {{653, 564, 1}, constant(654, 0), {655, 568}, {656, 572}, {657, 576}, {957, 580}},
                        kFeedForward,
                        filters,
                        {{1600, 624}, {1626, 628}, {1628, 616}, {1585, 620}, constant(1630, 4)}}));
}

TEST(ParameterGroups, ControllerCountsOnlyOnceTheDriveHasTakenItOver) {
    CommandRig rig;
    // Three answers with 0x01 in the second byte make the controller ask again, so the fourth
    // request is the one that succeeds. Only then is 93 written, with 258 as the bytes 2, 1.
    rig.drive().faults.answer_with(178, {0x00, 0x01, 0, 0}, {.times = 3});
    rig.run(105, 770);
    EXPECT_EQ(rig.drive().requests_for(178).size(), 4U);
    EXPECT_EQ(rig.writes().back(), (Write{93, {2, 1}}));
    EXPECT_EQ(rig.object->controller.on, 1);

    // With 0x02 in that byte the initialisation ends without success, and the flag set by the run
    // before is back at 0.
    rig.drive().faults.answer_with(178, {0x00, 0x02, 0, 0});
    rig.run(105, kInit);
    EXPECT_EQ(rig.object->controller.initialised, 0);

    // The first run has already written 93, so the log must be emptied before its absence can be
    // checked.
    rig.drive().clear_requests();
    rig.drive().faults.refuse(178, 5);
    rig.run(105, 770);
    EXPECT_THAT(rig.drive().requests_for(93), IsEmpty());
    // A single record also shows that the odd answers to 178 above left no error of their own.
    EXPECT_THAT(errors_of(*rig.object), ElementsAre(5));
}

// The second of three writes goes wrong. An ordinary error lets the list go on to 674 but keeps
// the flag at 0; a warning leaves the flag at 1; with the PLCopen library an error stops the list.
// Silence stops it too, and 673 still counts as sent because only its answer is dropped.
TEST(ParameterGroups, ErrorsDecideHowFarAListGets) {
    struct Case {
        const char* what;
        bool with_plcopen;
        uint16_t answer;  ///< To the second of three writes; 0 for none.
        std::vector<uint16_t> sent;
        uint8_t initialised;
        uint16_t error;
    };
    for (const Case& row : std::vector<Case>{
             {"an error", false, 53, {672, 673, 674}, 0, 53},
             {"a warning", false, 39001, {672, 673, 674}, 1, 39001},
             {"an error, with the PLCopen library", true, 53, {672, 673}, 0, 53},
             {"silence", false, 0, {672, 673}, 0, 32011},
         }) {
        SCOPED_TRACE(row.what);
        CommandRig rig(false, row.with_plcopen);
        row.answer != 0 ? rig.drive().faults.refuse(673, row.answer) : rig.drive().faults.drop_answer(673);
        rig.run(103, kInit);
        EXPECT_THAT(rig.drive().written_ids(), ElementsAreArray(row.sent));
        EXPECT_EQ(rig.object->encoder.initialised, row.initialised);
        EXPECT_THAT(errors_of(*rig.object), ElementsAre(row.error));
        // The record keeps naming the failed write, even where 674 was sent after it.
        EXPECT_EQ(rig.object->message.record.par_id, krx::DrvParId{673});
    }
}

TEST(SimulationParameters, AreWrittenByModelAndReadAll) {
    CommandRig rig;
    // Starts behind the two bytes of the model at 100, which each case sets itself.
    rig.fill(102, 148);
    const std::vector<Row> first{{664, 102, 2}};
    const std::vector<Row> common{{661, 104}, {662, 108}, {663, 112}};
    // Listed in sending order, not by offset: 1496 from 132 goes before 1495 from 128.
    const std::vector<Row> first_set{{1492, 116}, {1493, 120}, {1494, 124}, {1496, 132}, {1495, 128}};
    const std::vector<Row> second_set{{1621, 136, 1}, {1619, 140}, {1620, 144}};
    const auto expect_sent = [&](uint16_t model, uint16_t action, const std::vector<Row>& rows) {
        rig.object->simulation.model = model;
        rig.drive().clear_requests();
        rig.run(150, action);
        EXPECT_EQ(rig.writes(), rig.expected(rows));
        EXPECT_EQ(rig.object->simulation.initialised, 1);
    };
    // Model 0 sends neither the common fields nor a set, model 2 adds the first set and model 3
    // the second. The model itself, 660, follows its parameters.
    expect_sent(0, kInit, joined({first, {constant(660, 0)}}));
    expect_sent(2, kInit, joined({first, common, first_set, {constant(660, 2)}}));
    expect_sent(3, 770, joined({first, common, second_set, {constant(660, 3), constant(110, 258)}}));

    // Taken before the bytes are cleared, as the expected values come from the object. The read
    // must bring back both sets although the model is 3; the drive has the first set from the run
    // with model 2, so the earlier runs are needed. The 48 cleared bytes reach from 100 to the end
    // of the last field, 144 + 4.
    const auto written = rig.expected(joined({first, common, first_set, second_set, {{660, 100, 2}}}));
    std::memset(rig.bytes() + 100, 0, 48);
    rig.run(150, 265);
    EXPECT_EQ(rig.expected(joined({first, common, first_set, second_set, {{660, 100, 2}}})), written);
    EXPECT_EQ(rig.object->simulation.on, 1);
}

}  // namespace
}  // namespace test
