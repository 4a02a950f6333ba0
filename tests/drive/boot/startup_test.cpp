// The start-up of all drives.
#include "tests/drive/support/drive_rig.h"

namespace test {
namespace {

using Startup = DriveTest;

TEST_F(Startup, BringsDrivesWithCurrentFirmwareIntoOperation) {
    plant.boot({.drives = 2});
    EXPECT_EQ(axis(2).network.phase, krx::NetPhase::Running);
    EXPECT_THAT(error_records_of(axis(2)), testing::IsEmpty());
}

}  // namespace
}  // namespace test
