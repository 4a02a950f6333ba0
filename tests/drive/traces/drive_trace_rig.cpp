/*
 * Sets up a multi-axis trace by writing straight into the library's trace object, then issues its
 * actions and hands back the errors. A test calls boot(), configure() and, where needed,
 * trigger_on() and data_object() before run(), because the action works on what the trace object
 * holds by then. run() waits for the end of the command and finish() for the end of the recording.
 * On the drive's side, take_writes() shows what arrived and hand_out() prepares answers.
 */
#include "tests/drive/traces/drive_trace_rig.h"

#include <algorithm>
#include <sstream>

namespace test {
namespace {

std::vector<ErrorRecord> take_errors_of(const motion::Object& object) {
    std::vector<ErrorRecord> records;
    for (const krx::err_rec& record : object.take_errors()) records.push_back(ErrorRecord::of(record));
    return records;
}

}  // namespace

// Requests from the start-up are dropped at the end, so take_writes() begins with what the test
// itself causes.
void DriveTraceRig::boot(const sim::PlantDesign& design) {
    plant.boot(design);
    plant.run_for(10ms);
    for (size_t node = 1; node <= design.drives; ++node) plant.drive(node).clear_requests();
}

// The assignment resets trigger, delays and status as well, so trigger_on() has to come after it.
// Each data point keeps a pointer to its object's header.
krx::NcTraceConfig& DriveTraceRig::configure(const std::vector<Point>& points) {
    krx::NcTraceConfig& config = trace()->config = {.recording_time = 0.02F, .sampling_time = 0.001F};
    for (size_t i = 0; i < points.size(); ++i) {
        config.data_points.at(i) = {&points[i].object.header, krx::DrvParId{points[i].par_id}};
    }
    return config;
}

void DriveTraceRig::trigger_on(const Point& point, uint8_t condition, float threshold, float window) {
    trace()->config.trigger = {
        &point.object.header, krx::DrvParId{point.par_id}, krx::NcTriggerCondition{condition}, {}, threshold, window};
}

void DriveTraceRig::data_object(uint16_t type, uint16_t format, const std::string& name) {
    krx::NcDataObject& object =
        trace()->data_object = {.type = krx::NcDataObjectType{type}, .format = krx::NcDataObjectFormat{format}};
    krx::text_string_copy(object.name, name);
    krx::text_string_copy(object.device, kDevice);
}

std::vector<ErrorRecord> DriveTraceRig::run(const motion::Object& object, uint16_t subject, uint16_t action) {
    const auto await_slot = [&] { plant.await([&] { return object.handle()->object->command.busy == 0; }); };
    // An earlier command may still hold the slot, and the action below is expected to be accepted
    // at once.
    await_slot();
    EXPECT_EQ(object.action(krx::NcSubject{subject}, krx::NcAction{action}), krx::NcIfResult::Ok);
    await_slot();
    return take_errors_of(object);
}

std::vector<ErrorRecord> DriveTraceRig::finish() {
    const krx::nc_list& record = manager();
    plant.await([&] { return record.multi_axis_trace.running == nullptr; });
    return take_errors_of(trace());
}

std::vector<ErrorRecord> DriveTraceRig::record_and_save() {
    std::vector<ErrorRecord> errors = run(trace(), 304, 601);
    std::ranges::copy(finish(), std::back_inserter(errors));
    return errors;
}

// Answers the length under 1100, then the segments: 600 bytes go out as 252 and 252 under 1060 and
// 96 under 1061. A block of exactly 252 bytes is a single segment under 1061, and an empty one
// gives just the length.
void DriveTraceRig::hand_out(uint8_t node, const sim::wire::Bytes& block) {
    constexpr size_t kSegment = 252;
    sim::TelegramFaults& faults = plant.drive(node).faults;
    faults.clear();
    faults.answer_with(1100, sim::wire::pack(static_cast<uint32_t>(block.size())));
    for (size_t at = 0; at < block.size(); at += kSegment) {
        const size_t end = std::min(at + kSegment, block.size());
        faults.answer_with(end == block.size() ? 1061 : 1060, {block.begin() + at, block.begin() + end});
    }
}

std::string DriveTraceRig::take_writes(uint8_t node) {
    std::ostringstream text;
    for (const sim::wire::Request& request : plant.drive(node).requests()) {
        if (!request.write || request.road != sim::wire::Road::Acyclic) continue;
        text << (text.tellp() > 0 ? " " : "") << request.id;
        if (request.data.empty()) continue;
        text << '/' << request.data.size() << '=';
        if (request.id == 133 || request.id == 134 || (request.id >= 141 && request.id <= 143)) {
            text << request.value<float>();
        } else {
            // Zeros fill a shorter value up to four bytes, so the two bytes of 261 still read as
            // 261. A longer value is cut to its first four bytes.
            sim::wire::Bytes padded = request.data;
            padded.resize(4);
            text << sim::wire::get<uint32_t>(padded);
        }
    }
    plant.drive(node).clear_requests();
    return text.str();
}

bool DriveTraceRig::channels_free() {
    return std::ranges::none_of(manager().objects, [](const krx::NcObj& object) {
        return object.type == krx::NcObjType::Module && object.access.usable &&
               (object.command.busy != 0 || object.command.pending != 0 || is_recording(object.module().trace.status));
    });
}

}  // namespace test
