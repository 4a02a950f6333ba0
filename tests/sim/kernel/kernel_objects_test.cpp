// Task events, FIFOs, semaphores and critical sections.
#include <gmock/gmock.h>

#include "sim/kernel/controller.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// Each test creates its objects from the host side and lets tasks made by call or spawn contend
// for them, then compares statuses or the order of events with virtual time. The spawned tasks get
// their turn when the host calls run_for, call or join, so those calls fix who waits first. The
// ident under test is declared ahead of the controller and so outlives it, which matters because
// task bodies hold references to it.
class KernelObjects : public testing::Test {
protected:
    RtkIdent object = 0;
    sim::Controller controller;
};

TEST_F(KernelObjects, EventsStickUntilTheyAreAskedFor) {
    uint32_t received = 0;
    controller.call([&] {
        RtkIdent self = 0;
        ASSERT_EQ(RtkGetIdent("caller", &self), RTK_OK);
        RtkSendTaskEvent(self, 0b101);
        // Of the pending bits 0b101 only those in the mask 0b011 are handed over and cleared. Bit
        // 0b100 stays pending until the last receive asks for it.
        EXPECT_EQ(RtkReceiveTaskEvent(self, 0b011, RTK_WAIT_FOREVER, &received), RTK_OK);
        EXPECT_EQ(received, 0b001U);
        // The timeout is in microseconds. Nothing pending matches the mask, so the full 30 s of
        // virtual time pass and received is overwritten with 0.
        EXPECT_EQ(RtkReceiveTaskEvent(self, 0b011, 30'000'000, &received), 25204);
        EXPECT_EQ(received, 0U);
        EXPECT_EQ(RtkReceiveTaskEvent(self, 0b100, RTK_NO_WAIT, &received), RTK_OK);
        EXPECT_EQ(RtkSendTaskEvent(0, 1), RTK_E_BAD_IDENT);
    });
    EXPECT_EQ(controller.now() / 1s, 30);
}

TEST_F(KernelObjects, AFifoTakesWholeMessagesAndAFullOneRefusesOrHoldsUpTheWriter) {
    // Ten bytes hold two messages of 4 bytes. The 2 bytes left over cannot take part of a third,
    // so that write is refused.
    ASSERT_EQ(RtkCreateFifo("Queue", 10, 0, &object), RTK_OK);
    const auto write = [&](uint32_t value, int32_t timeout) { return RtkWriteFifo(object, &value, 4, timeout); };
    EXPECT_EQ(write(1, RTK_NO_WAIT), RTK_OK);
    EXPECT_EQ(write(2, RTK_NO_WAIT), RTK_OK);
    EXPECT_EQ(write(3, RTK_NO_WAIT), RTK_E_FULL);

    std::vector<uint32_t> messages;
    RtkStatus last_read = RTK_OK;
    const RtkIdent reader = controller.spawn("reader", 10, [&] {
        // The loop ends at the first status other than RTK_OK, which last_read keeps for the check
        // after the deletion.
        for (uint32_t value = 0; (last_read = RtkReadFifo(object, &value, 4, RTK_WAIT_FOREVER)) == RTK_OK;) {
            messages.push_back(value);
        }
    });
    // The FIFO still holds 1 and 2, so this write waits until the reader has taken one. The
    // refused 3 never shows up.
    EXPECT_EQ(controller.call([&] { return write(4, RTK_WAIT_FOREVER); }), RTK_OK);
    controller.run_for(10ms);
    EXPECT_THAT(messages, ElementsAre(1, 2, 4));

    // Deleting the FIFO wakes the reader from its endless wait; join relies on that to return.
    EXPECT_EQ(RtkDeleteFifo(object), RTK_OK);
    controller.join(reader);
    EXPECT_EQ(last_read, RTK_E_DELETED);
    EXPECT_EQ(RtkGetIdent("Queue", &object), RTK_E_NOT_FOUND);
}

TEST_F(KernelObjects, ASemaphoreCountsToItsMaximumAndServesTheMostUrgentWaiter) {
    ASSERT_EQ(RtkCreateSemaphoreEx(nullptr, 1, 1, &object), RTK_OK);
    EXPECT_EQ(RtkReleaseSemaphore(object), RTK_E_FULL);
    EXPECT_EQ(RtkAcquireSemaphore(object, RTK_NO_WAIT), RTK_OK);

    RtkStatus low = -1;
    RtkStatus high = -1;
    controller.spawn("low", 10, [&] { low = RtkAcquireSemaphore(object, 5000); });
    // The less urgent task starts to wait first, so serving by order of arrival would give the
    // wrong result.
    controller.run_for(1ms);
    controller.spawn("high", 20, [&] { high = RtkAcquireSemaphore(object, 5000); });
    controller.run_for(1ms);
    EXPECT_EQ(RtkReleaseSemaphore(object), RTK_OK);
    controller.run_for(10ms);
    EXPECT_EQ(high, RTK_OK);
    EXPECT_EQ(low, RTK_E_TIMEOUT);
}

TEST_F(KernelObjects, TheHolderOfACriticalSectionEntersAgainAndRunsForThoseWhoWait) {
    ASSERT_EQ(RtkCreateCriticalSection("Lock", &object), RTK_OK);
    std::vector<std::string> story;
    controller.spawn("holder", 10, [&] {
        RtkEnterCriticalSection(object);
        RtkEnterCriticalSection(object);
        // The first run_for stops 1 ms into these 5 ms, so the section is held when the other
        // tasks arrive.
        sim::spend(5ms);
        // This leave only undoes the second entry. The section stays held until the next one.
        RtkLeaveCriticalSection(object);
        story.emplace_back("holder leaves");
        RtkLeaveCriticalSection(object);
        story.emplace_back("holder goes on");
    });
    controller.run_for(1ms);
    controller.spawn("bystander", 20, [&] { story.emplace_back("bystander"); });
    // While this task waits, the holder runs ahead of the bystander although its own priority is
    // lower. After its last leave it falls back to 10 and finishes last.
    controller.spawn("waiter", 30, [&] {
        RtkEnterCriticalSection(object);
        story.emplace_back("waiter enters");
        RtkLeaveCriticalSection(object);
    });
    controller.run_for(10ms);
    EXPECT_THAT(story, ElementsAre("holder leaves", "waiter enters", "bystander", "holder goes on"));
}

}  // namespace
