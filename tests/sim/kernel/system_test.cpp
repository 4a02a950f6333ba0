// The heap, failures on request, lookup by name and the clocks.
#include <gmock/gmock.h>

#include <cstring>

#include "platform/clock.h"
#include "platform/heap.h"
#include "sim/kernel/controller.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::FieldsAre;

// Checks services that need no task of their own, calling them straight from the host with a
// controller alive. Configured start values such as a small heap or counters close to their
// maximum bring the edge cases within a few calls. The fault tests encode each outcome as a
// letter, or a dash where the call failed, so the string shows which call was hit.
TEST(Heap, CountsWhatIsAllocatedAndRunsOut) {
    sim::Controller controller({.heap_bytes = 100});
    void* block = tlsf_calloc(4, 5);
    std::strcpy(static_cast<char*>(block), "kept");
    block = tlsf_realloc(block, 60);
    EXPECT_STREQ(static_cast<char*>(block), "kept");
    EXPECT_EQ(controller.heap().bytes(), 60U);

    // 60 of the 100 bytes are in use, so 41 more would be one too many.
    EXPECT_EQ(tlsf_malloc(41), nullptr);
    // The product is 2^32, which wraps to 0 in 32 bits and would then look like a tiny request.
    EXPECT_EQ(tlsf_calloc(0x10000, 0x10000), nullptr);
    tlsf_free(block);
    EXPECT_EQ(controller.heap().blocks(), 0U);
    // While the block grew, the old 20 bytes and the new 60 existed together: 80.
    EXPECT_EQ(controller.heap().peak_bytes(), 80U);
}

TEST(Faults, TheNthCallOfOneKindOrOfAnyKindFails) {
    sim::Controller controller;
    const auto outcomes = [] {
        std::string text;
        for (int round = 0; round < 3; ++round) {
            RtkIdent section = 0;
            uint32_t priority = 0;
            text += tlsf_malloc(1) != nullptr ? 'm' : '-';
            text += RtkGetTaskPriority(RTK_CURRENT_TASK, &priority) == RTK_OK ? 'p' : '-';
            text += RtkCreateCriticalSection(nullptr, &section) == RTK_OK ? 'c' : '-';
        }
        return text;
    };
    // The second call and the one after it fail, so the m is missing in rounds two and three.
    // Without numbers, as in the next request, the first call fails once.
    controller.faults().fail("tlsf_malloc", 2, 2);
    controller.faults().fail("RtkGetTaskPriority");
    EXPECT_EQ(outcomes(), "m-c-pc-pc");
    controller.faults().fail_any(4);
    // The priority query does not count towards the fourth call: m, c, m, c makes it the section
    // created in round two.
    EXPECT_EQ(outcomes(), "mpcmp-mpc");

    // The list follows the order in which the faults struck, not the order in which they were
    // requested.
    EXPECT_THAT(controller.faults().injected(),
                ElementsAre("RtkGetTaskPriority", "tlsf_malloc", "tlsf_malloc", "RtkCreateCriticalSection"));
    // Failed calls count too: two passes of three rounds make 6.
    EXPECT_EQ(controller.faults().calls("tlsf_malloc"), 6U);
}

TEST(Symbols, PlatformFunctionsAreFoundUnlessHiddenAndOthersOncePublished) {
    sim::Controller controller;
    const auto search = [](const char* name) {
        void* address = nullptr;
        const uint16_t status = SystemGotSearch(name, &address, nullptr);
        EXPECT_EQ(status == SYS_OK, address != nullptr);
        return address;
    };
    void* const function = reinterpret_cast<void*>(&cypGetTcNo);
    EXPECT_EQ(search("cypGetTcNo"), function);
    // This lookup expects a leading underscore, while SystemGotSearch takes the bare name.
    EXPECT_EQ(sysSymFindByName("_cypGetTcNo"), function);
    EXPECT_EQ(sysSymFindByName("cypGetTcNo"), nullptr);
    EXPECT_EQ(search("printf"), nullptr);

    controller.symbols().hide("cypGetTcNo");
    // Hiding goes by name and not by address, so the same function is still found under its second
    // name.
    controller.symbols().publish("another", &cypGetTcNo);
    EXPECT_EQ(search("cypGetTcNo"), nullptr);
    EXPECT_EQ(sysSymFindByName("_cypGetTcNo"), nullptr);
    EXPECT_EQ(search("another"), function);
}

TEST(Clocks, CountersWrapAndTheRealTimeClockCanBeSet) {
    sim::Controller controller({.microsecond_counter = UINT32_MAX - 999, .tick_counter = UINT32_MAX});
    controller.run_for(25'042us);
    // The counter starts 1000 us before its wrap, so 25042 - 1000 = 24042.
    EXPECT_EQ(RtkReadUsecCounter(), 24'042U);
    // Two ticks of 10 ms fit into 25 ms: the first wraps the counter to 0 and the second makes it
    // 1.
    EXPECT_EQ(GetRpsAnchorAddress(0)->tick_count, 1U);

    RtkCalendarTime calendar{};
    RtkGetRealTimeClock(&calendar);
    EXPECT_THAT(calendar, FieldsAre(2024, 5, 17, 12, 0, 0, 25, 42));

    controller.clock().set_real_time(1000s + 5us);
    SiosTime time{};
    uint32_t counter = 0;
    siosGetClockAndTimeUsec(&time, &counter);
    // The second field is in nanoseconds: 5 us give 5000. Setting the clock leaves the microsecond
    // counter alone.
    EXPECT_THAT(time, FieldsAre(1000, 5000));
    EXPECT_EQ(counter, 24'042U);
}

TEST(Clocks, DatesConvertBothWays) {
    const sim::Controller controller;
    DTStructure date{};
    DT_TO_DTStructure(951'868'799, &date);
    EXPECT_THAT(date, FieldsAre(2000, 2, 29, 2, 23, 59, 59, 0, 0));
    EXPECT_EQ(DTStructure_TO_DT(&date), 951'868'799U);
    // The year 2001 has no 29 February, so the conversion refuses the date with UINT32_MAX.
    date.year = 2001;
    EXPECT_EQ(DTStructure_TO_DT(&date), UINT32_MAX);
}

}  // namespace
