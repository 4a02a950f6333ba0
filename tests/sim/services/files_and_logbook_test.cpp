// The stand-in's file blocks and logbooks.
#include <gmock/gmock.h>

#include "sim/kernel/controller.h"
#include "sim/services/files.h"
#include "sim/services/logbook.h"

namespace sim {
namespace {

using testing::ElementsAre;

// Runs the file blocks and logbook functions against the services of a controller that each test
// makes anew. A block keeps its parameters and status between calls, so a caller repeats the call
// with the same block until the status is no longer busy; `Files` shows what has really happened
// in the device's directory.
TEST(FileBlocks, NoNameLeavesItsDevice) {
    Controller controller;
    Files& files = controller.service<Files>();
    const std::filesystem::path root = files.add_device("D");
    EXPECT_EQ(files.resolve("D", "a/../b"), root / "b");
    // Names that resolve to the device's root itself, such as "a/..", are refused like those that
    // leave it.
    for (const char* name : {"", ".", "./", "..", "../x", "a/../../x", "a/..", "/x"}) {
        EXPECT_FALSE(files.resolve("D", name)) << name;
    }
    EXPECT_FALSE(files.resolve("E", "x"));
}

TEST(FileBlocks, AreBusyInACycleAndWorkOnTheDirectory) {
    Controller controller;
    Files& files = controller.service<Files>();
    files.add_device("D");
    files.write("D", "a", "text");

    DirBlock folder{{.enable = true}, "D", "sub"};
    std::vector<uint16_t> answers;
    // The same block is called in three cycles: 65535 means busy, and the third call reports the
    // end.
    for (int cycle = 0; cycle < 3; ++cycle)
        answers.push_back(controller.call_in(1, [&] { return DirCreate(&folder), folder.status; }));
    EXPECT_THAT(answers, ElementsAre(65535, 65535, 0));

    FileCopyBlock copy{{.enable = true}, "D", "a", "D", "sub/b"};
    // Called directly and not from a cycle, the block finishes in its first call.
    FileCopy(&copy);
    EXPECT_EQ(files.read("D", "sub/b"), "text");
    FileCreateBlock create{{.enable = true}, "D", "a"};
    FileCreate(&create);
    EXPECT_EQ(create.status, kFileErrorExists);
    FileCloseBlock close{{.enable = true}, 99};
    FileClose(&close);
    EXPECT_EQ(close.status, 20721);

    // The block still names "sub", which goes together with the copy inside it.
    DirDeleteEx(&folder);
    EXPECT_THAT(files.list("D"), ElementsAre("a"));
}

TEST(Logbooks, ForgetTheOldestAndSkipRecordZero) {
    Controller controller;
    LogbookHandle handle = 0;
    ASSERT_EQ(eventLogCreate("small", 200, 3, &handle), 0);
    // The three records get the IDs UINT32_MAX, 1 and 2, as 0 is left out at the overflow. The
    // book has room for two of them, so the first is forgotten.
    controller.service<Logbooks>().at(handle).current = UINT32_MAX - 1;
    for (const char* text : {"one", "two", "six"}) {
        ASSERT_EQ(eventLogWrite(handle, INT32_MIN, 0, 0, LogDataFormat::Text, 3, text, "test", nullptr), 0);
    }

    LogEntryInfo info{};
    LogRecordId next = 0;
    EXPECT_NE(eventLogRead(handle, UINT32_MAX, &info), 0);
    // The search goes on from an ID whose record is gone.
    ASSERT_EQ(eventLogNextRecordIdGet(handle, UINT32_MAX, &next), 0);
    ASSERT_EQ(eventLogRead(handle, next, &info), 0);
    EXPECT_EQ(next, 1U);
    EXPECT_EQ(info.severity, LogSeverity::Warning);
    EXPECT_EQ(info.seconds, 1'715'947'200U);

    std::string data = "???";
    uint32_t length = 0;
    // Two of the three bytes are asked for: the question mark in third place shows that nothing is
    // written behind them, not even a terminator.
    ASSERT_EQ(eventLogBinaryDataRead(handle, next, 2, data.data(), &length), 0);
    EXPECT_EQ(data, "tw?");
    EXPECT_EQ(length, 2U);
}

}  // namespace
}  // namespace sim
