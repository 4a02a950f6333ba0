// The fixture of the drive manager's tests: a plant, and ways to look at what the loaded module has made of it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "drive/core/model/nc_list.h"
#include "drive/include/net_trace_codes.h"
#include "examples/motion_library/motion_library.h"
#include "sim/project/error_text_module.h"
#include "sim/project/parameter_modules.h"
#include "sim/project/plant.h"

namespace test {

using namespace std::chrono_literals;

/// The drive parameters whose writes start a homing and a basis movement of an axis.
constexpr uint16_t kHomingStart = 167;
constexpr uint16_t kMoveStart = 168;

/// An error record in plain numbers, so that expectations are literals: `ErrorRecord{32091, 16}`.
struct ErrorRecord {
    uint16_t number = 0;
    uint32_t info = 0;
    uint16_t par_id = 0;

    static ErrorRecord of(const krx::err_rec& record);
    bool operator==(const ErrorRecord&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ErrorRecord& record);

/// A network-trace record taken apart.
struct TraceRecord {
    uint32_t ident = 0;
    uint16_t code = 0;  ///< A parameter ID or an information code.
    std::array<uint8_t, 6> data{};
    uint8_t kind = 0;
    uint8_t extra = 0;
    uint8_t channel = 0;
    uint32_t time = 0;

    uint16_t word(size_t index = 0) const { return krx::load_le<uint16_t>(&data.at(2 * index)); }
    uint32_t value() const { return krx::load_le<uint32_t>(data.data()); }
};

/// One plant. A test that runs through a table makes a rig for each row; the others derive from `DriveTest`.
class DriveRig {
public:
    explicit DriveRig(const sim::Config& config = {}) : plant(config) {}

    sim::Plant plant;

    // As a motion library does it. These allocate the object.

    motion::Manager library() const { return motion::Manager::find().value(); }
    motion::Axis use_axis(uint8_t node, uint8_t channel = 1, uint8_t network = 0) const;
    motion::Axis use_virtual_axis(uint8_t node, uint8_t channel = 1, uint8_t network = 0) const;

    // These only look, so conditions may use them. Channels count from 1. What does not exist throws.

    bool published();
    krx::nc_list& manager();
    krx::NcMod& drive_record(uint8_t node, uint8_t network = 0, krx::NcDriveKind kind = krx::NcDriveKind::Powerlink);
    krx::NcAxisStruct& axis(uint8_t node, uint8_t channel = 1, uint8_t network = 0);
    krx::NcAxisStruct& virtual_axis(uint8_t node, uint8_t channel = 1, uint8_t network = 0);
    krx::NcModuleStruct& drive_module(uint8_t node, uint8_t channel = 1, uint8_t network = 0);

    /// What the ring holds, in the order of its places; with a code, only those records.
    std::vector<TraceRecord> net_trace();
    std::vector<TraceRecord> net_trace(uint16_t code);

    std::vector<std::string> log_texts();
};

class DriveTest : public testing::Test, public DriveRig {
protected:
    using DriveRig::DriveRig;
};

/// A text for every error and parameter that the manager knows, in another language: "Fehler 32269" with the
/// information "Wert", "Parameter 1100".
sim::ErrorTextDesign german_texts(const std::string& name);

/// The errors and warnings that wait in an object, oldest first. They stay there.
std::vector<ErrorRecord> error_records_of(const krx::NcStructHeader& handle);
/// The same where the structure's header may have been overwritten, as an init-parameter module may do.
std::vector<ErrorRecord> error_records_of(const krx::NcObj& object);
std::vector<uint16_t> errors_of(const krx::NcStructHeader& handle);

template <typename Structure>
std::vector<ErrorRecord> error_records_of(const Structure& structure) {
    return error_records_of(structure.header);
}

template <typename Structure>
std::vector<uint16_t> errors_of(const Structure& structure) {
    return errors_of(structure.header);
}

}  // namespace test
