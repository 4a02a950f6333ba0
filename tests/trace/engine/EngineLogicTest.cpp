// The engine's pure logic: names, parameters, the sampling plan, and the drives' result format.
#include <gmock/gmock.h>

#include <cmath>

#include "tests/trace/support/DriveTraceSection.h"
#include "trace/engine/DataPointName.h"
#include "trace/engine/DriveTraceModule.h"
#include "trace/engine/SamplingPlan.h"
#include "trace/engine/StartTrigger.h"
#include "trace/engine/TraceParameters.h"

namespace test {
namespace {

using sim::wire::Bytes;
using testing::ElementsAre;

TEST(DataPointNames, FollowTheSyntax) {
    for (const char* name : {"v", "Task1:Var", "::Task1:Var.Member", ".a", "a::b", "a[1,-2]+_", "*KRX:Drive1:123"}) {
        EXPECT_TRUE(IsWellFormedName(name)) << name;
    }
    for (const char* name : {"", "*", "::", "Var..x", "Var:", "a b", "a:::b", "a.:b", "**a", "a*", "a\"", "\xE4"}) {
        EXPECT_FALSE(IsWellFormedName(name)) << name;
    }
}

TEST(Parameters, TakeOnlyTheirOwnValues) {
    constexpr float Refused = -1e9F;
    const struct {
        int id;
        float value, stored;
    } cases[] = {
        {1, 8, 8},
        {1, 0, Refused},
        {1, 2.5F, Refused},
        {1, 9, Refused},
        {2, 0.001F, 0.001F},
        {2, 0.0005F, Refused},
        {2, 1e6F, Refused},
        {2, NAN, Refused},
        {3, -5, -5},
        {3, -1e6F, Refused},
        {3, 1e6F, Refused},
        {3, NAN, Refused},
        {5, 0, 0},
        {5, 0.0001234F, 0.000125F},
        {5, 0.00004F, Refused},
        {5, 0.00005F, 0.00005F},
        {11, 1e5F, 1e5F},
        {11, 100001, Refused},
        {11, -1, Refused},
        {11, NAN, Refused},
        {10, 65536, 65536},
        {10, 65537, Refused},
        {10, 0, Refused},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.id << " = " << each.value);
        TraceParameters parameters;
        const QvTraceConfigParamEnum id{each.id};
        const std::optional<float> before = parameters.get(id);
        EXPECT_EQ(parameters.set(id, each.value), each.stored == Refused ? TRC_E_INVALID_ARG : TRC_OK);
        EXPECT_EQ(parameters.get(id), each.stored == Refused ? before : each.stored);
    }

    TraceParameters parameters;
    for (const int id : {-1, 0, 4, 12}) EXPECT_EQ(parameters.set(QvTraceConfigParamEnum{id}, 1), TRC_E_NO_DATA);
    parameters.setTiming(2, -2);
    EXPECT_EQ(parameters.set(PARAM_TRIGGER_OFFSET_TIME, -2.1F), TRC_E_INVALID_ARG);
    EXPECT_EQ(parameters.set(PARAM_TOTAL_RECORDING_TIME, 1.9F), TRC_E_INVALID_ARG);
}

TEST(StartTriggers, TakeNotANumberAsInsideTheWindow) {
    Trace::Trigger inside{.condition = IN_WINDOW, .threshold = 1};
    Trace::Trigger outside{.condition = OUT_OF_WINDOW, .threshold = 1};
    EXPECT_TRUE(Evaluate(inside, NAN));
    EXPECT_FALSE(Evaluate(outside, NAN));
}

TEST(Sampling, IsPlannedFromTheTimes) {
    using enum SamplingPlan::Remark;
    const struct {
        SamplingRequest request;
        uint64_t divider;
        uint32_t capacity, preTrigger;
        uint64_t delay;
        SamplingPlan::Remark remark;
    } cases[] = {
        {{10, 0, {}, 1000, 40}, 1, 10002, 1, 0, None},
        {{1000, 0, {}, 1000, 40}, 3, 333334, 1, 0, Raised},
        {{1000, 0, 0.003F, 1000, 40}, 3, 333334, 1, 0, None},
        {{1, 0, 0.0022F, 1000, 24}, 3, 334, 1, 0, Adjusted},
        {{1, 0, 0.0029F, 1000, 24}, 3, 334, 1, 0, None},
        {{1, 0, 0.002F, 1000, 24}, 2, 502, 1, 0, None},
        {{1, 0, 0.0008F, 1000, 24}, 1, 1002, 1, 0, Adjusted},
        {{1, -0.5F, {}, 1000, 24}, 1, 1002, 501, 0, None},
        {{1, 0.2F, {}, 1000, 24}, 1, 1002, 0, 199, None},
        {{400, -400, {}, 1000, 40}, 1, 400000, 400000, 0, None},  // Exactly the limit.
        {{1, 1 << 19, {}, 100, 24}, 1, 10002, 0, 5'242'879'999, None},
    };
    for (const auto& each : cases) {
        const SamplingPlan plan = PlanSampling(each.request);
        EXPECT_THAT(
            plan, testing::FieldsAre(each.divider, each.capacity, each.preTrigger, each.delay, testing::_, each.remark))
            << "case " << &each - cases;
    }
}

TEST(Sampling, StaysWithinTheLimitHoweverLongTheRecording) {
    for (const uint32_t size : {16U, 24U, 40U, 144U, 8208U}) {
        for (float total = 0.001F; total < 1e6F; total *= 1.7F) {
            const SamplingPlan plan = PlanSampling({total, 0, {}, 400, size});
            EXPECT_LE(uint64_t{plan.capacity} * size, 16'000'000U);
            EXPECT_GE(plan.capacity * plan.sampleTime, total * 0.998F);
        }
    }
}

/// Nothing when the section is refused at any point.
std::optional<std::vector<DriveTrace::ChannelBlock>> readBlocks(const Bytes& section) {
    auto reader = DriveTrace::Reader::Open(std::as_bytes(std::span(section)));
    if (!reader) return std::nullopt;
    std::vector<DriveTrace::ChannelBlock> blocks;
    while (!reader->atEnd()) {
        const auto block = reader->next();
        if (!block) return std::nullopt;
        blocks.push_back(*block);
    }
    return blocks;
}

TEST(DriveResults, AreReadBlockByBlock) {
    const auto blocks = readBlocks(driveTraceSection({
        {.name = "Empty_Axis1", .samples = 0, .words = {}, .sampleTime = 0},
        {.slots = {{0, 0}, {0, 0}, {100, 4}, {0, 0}, {200, 4}}, .sampleTime = 0.000123F},
        {.name = std::string(48, 'n'),
         .slots = {{1, 1}, {2, 17}, {3, 9}, {4, 3}},
         .samples = 1,
         .words = {1, 2, 3, 4, 5}},
    }));
    ASSERT_TRUE(blocks);
    ASSERT_EQ(blocks->size(), 3U);
    EXPECT_EQ((*blocks)[0].sampleCount, 0U);
    EXPECT_EQ((*blocks)[1].valueCount, 1U);
    EXPECT_EQ((*blocks)[1].parIds[0], 100);
    EXPECT_EQ((*blocks)[1].period, 125U);
    const DriveTrace::ChannelBlock& mixed = (*blocks)[2];
    EXPECT_EQ(mixed.name.data(), std::string(48, 'n'));
    EXPECT_EQ(mixed.rowSize, 20U);
    std::vector<std::pair<int, int>> types;
    for (const auto& value : std::span(mixed.values).first(mixed.valueCount))
        types.emplace_back(value.type, value.size);
    EXPECT_THAT(types, ElementsAre(std::pair(1, 1), std::pair(14, 8), std::pair(0, 4), std::pair(3, 2)));
}

TEST(DriveResults, FindTheFirstSampleAcrossWrapsOfTheCounter) {
    const struct {
        float sampleTime, offset;
        uint32_t firstSample, triggerSeen;
        int64_t expected;  // From the moment at which the trigger was seen.
    } cases[] = {
        {0.0004F, -0.01F, 0xFFFFFFFF - 9'299, 1000, -10'300},
        {0.0004F, 0.01F, 9'000, 0xFFFFFFFF - 699, 9'700},
        {1, -5000, 0xD5FA0E00, 300, -5'000'000'300},
    };
    for (const auto& each : cases) {
        const auto blocks = readBlocks(driveTraceSection(
            {{.sampleTime = each.sampleTime, .offset = each.offset, .firstSample = each.firstSample}}));
        ASSERT_TRUE(blocks);
        EXPECT_EQ(blocks->front().timeOfFirstSample({each.triggerSeen, 0}), each.expected);
    }
}

TEST(DriveResults, AreRefusedWhenTheyMakeNoSense) {
    const Bytes good = driveTraceSection({{}});
    const auto with = [&](size_t offset, uint8_t byte) {
        Bytes changed = good;
        changed.at(offset) = byte;
        return changed;
    };
    ASSERT_TRUE(readBlocks(good));
    const std::pair<const char*, Bytes> cases[] = {
        {"magic", with(11, '2')},
        {"longer magic", with(12, '1')},
        {"network trace", with(22, 1)},
        {"no name table", with(18, 48)},
        {"name table beyond the section", with(19, 1)},
        {"no name", with(48, 0)},
        {"one sample too many", driveTraceSection({{.samples = 3}})},
        {"size that overflows", driveTraceSection({{.samples = 0x40000001}})},
        {"no sample time", driveTraceSection({{.sampleTime = 0}})},
        {"negative sample time", driveTraceSection({{.sampleTime = -1}})},
        {"endless sample time", driveTraceSection({{.sampleTime = INFINITY}})},
        {"sample time not a number", driveTraceSection({{.sampleTime = NAN}})},
        {"offset not a number", driveTraceSection({{.offset = NAN}})},
        {"offset of too many samples", driveTraceSection({{.sampleTime = 1e-30F, .offset = 1}})},
    };
    for (const auto& [what, section] : cases) EXPECT_FALSE(readBlocks(section)) << what;
    for (auto end = good.begin(); end != good.end(); ++end) EXPECT_FALSE(readBlocks({good.begin(), end}));
}

}  // namespace
}  // namespace test
