// A booted drive with an axis and a virtual axis, for the tests of actions and their commands.
#pragma once

#include "tests/drive/support/drive_rig.h"

namespace test {

/// Numbers are written out in these tests, so that a wrong enumerator does not go unnoticed.
inline uint16_t act(const motion::Object& object, uint16_t subject, uint16_t action) {
    return static_cast<uint16_t>(object.action(krx::NcSubject{subject}, krx::NcAction{action}));
}

inline krx::NcObj& object_of(const motion::Object& object) {
    return *object.handle()->object;
}

class ActionTest : public DriveTest {
protected:
    motion::Axis boot_axis(const sim::PlantDesign& design = {.drives = 1, .virtual_axes = true}) {
        plant.boot(design);
        plant.run_for(10ms);
        drive().clear_requests();
        return use_axis(1);
    }

    sim::ServoDrive& drive() { return plant.drive(1); }

    /// Runs until the object's command slots are free.
    void finish(const motion::Object& object) {
        const krx::NcObj& record = object_of(object);
        plant.await([&] { return record.command.busy == 0 && record.hprio.busy == 0; }, 5s);
    }

    void run(const motion::Object& object, uint16_t subject, uint16_t action) {
        ASSERT_EQ(act(object, subject, action), 0);
        finish(object);
    }

    std::vector<ErrorRecord> take_errors(const motion::Object& object) {
        std::vector<ErrorRecord> records;
        for (const krx::err_rec& record : object.take_errors()) records.push_back(ErrorRecord::of(record));
        return records;
    }
};

}  // namespace test
