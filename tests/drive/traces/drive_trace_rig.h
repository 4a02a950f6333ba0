// Booted drives and their trace object, used as a motion library would use them.
#pragma once

#include <string>
#include <vector>

#include "sim/services/files.h"
#include "tests/drive/support/drive_rig.h"

namespace test {

// Parameters of the simulated drive.
inline constexpr uint16_t kCycles = 1704;  ///< Counts its cycles.
inline constexpr uint16_t kPlain = 25;     ///< Holds what the test sets.

/// A drive notes when it took each sample, but its block has only the first time and the period.
inline constexpr double kJitterUsec = 5;

inline constexpr const char* kDevice = "USER";

class DriveTraceRig : public DriveRig {
public:
    struct Point {
        krx::NcAxisStruct& object;
        uint16_t par_id;
    };

    explicit DriveTraceRig(const sim::Config& config = {}) : DriveRig(config) { files().add_device(kDevice); }

    void boot(const sim::PlantDesign& design);

    motion::Trace trace() const { return library().trace().value(); }
    sim::Files& files() { return plant.service<sim::Files>(); }
    std::string file(const std::string& name) { return files().read(kDevice, name).value_or("(missing)"); }

    /// Replaces the configuration by one that records these for 20 ms, every millisecond and without a trigger.
    krx::NcTraceConfig& configure(const std::vector<Point>& points);
    void trigger_on(const Point& point, uint8_t condition, float threshold = 0, float window = 0);
    void data_object(uint16_t type, uint16_t format, const std::string& name);

    /// Issues an action and waits for the end of its command. Gives the errors, which it acknowledges.
    std::vector<ErrorRecord> run(const motion::Object& object, uint16_t subject, uint16_t action);
    /// Waits until no multi-axis trace runs, and gives the errors.
    std::vector<ErrorRecord> finish();
    /// Starts with 601 and finishes.
    std::vector<ErrorRecord> record_and_save();

    /// The next upload gets this block from the drive.
    void hand_out(uint8_t node, const sim::wire::Bytes& block);

    /// The acyclic writes that have come since the last call, each as "137/2=261": parameter, length and value.
    std::string take_writes(uint8_t node);

    /// Whether no drive-module object is claimed or shows a recording.
    bool channels_free();
};

class DriveTraceTest : public testing::Test, public DriveTraceRig {
protected:
    using DriveTraceRig::DriveTraceRig;
};

}  // namespace test
