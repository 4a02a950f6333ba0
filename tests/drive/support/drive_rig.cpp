// The fixture of the drive manager's tests.
#include "tests/drive/support/drive_rig.h"

#include <stdexcept>

#include "drive/core/config/nc_objects.h"
#include "drive/tables/text_tables.h"

namespace test {

// Strips the strong types of number and parameter ID, so that a test can compare with plain
// literals.
ErrorRecord ErrorRecord::of(const krx::err_rec& record) {
    return {static_cast<uint16_t>(record.number), record.info, static_cast<uint16_t>(record.par_id)};
}

// GoogleTest prints through this operator, so a failed comparison shows the fields by name.
std::ostream& operator<<(std::ostream& out, const ErrorRecord& record) {
    return out << "{error " << record.number << ", info " << record.info << ", parameter " << record.par_id << "}";
}

// The channel is handed on as counted from 1; the looking functions below subtract 1 to get an
// index.
motion::Axis DriveRig::use_axis(uint8_t node, uint8_t channel, uint8_t network) const {
    return library().axis({.node = node, .channel = channel, .interface_index = network}).value();
}

motion::Axis DriveRig::use_virtual_axis(uint8_t node, uint8_t channel, uint8_t network) const {
    return library().virtual_axis({.node = node, .channel = channel, .interface_index = network}).value();
}

// An entry record alone is not enough: its ncalloc_hw must be set too. The null check has to come
// first.
bool DriveRig::published() {
    const krx::nc_list_ele* const element = plant.entry_record();
    return element != nullptr && element->ncalloc_hw != nullptr;
}

krx::nc_list& DriveRig::manager() {
    // Throws before the manager pointer is followed, and puts the plant's error log in the
    // message, so a failed load explains itself in the test output.
    if (!published()) throw std::logic_error("no manager is published: " + testing::PrintToString(plant.error_log()));
    return *plant.entry_record()->manager;
}

krx::NcMod& DriveRig::drive_record(uint8_t node, uint8_t network, krx::NcDriveKind kind) {
    // The search takes kind, network and node, the reverse of this function's own order, so take
    // care when changing either call.
    krx::NcMod* const drive = krx::find_drive(manager(), kind, network, node);
    if (drive == nullptr) throw std::logic_error("no drive with node " + std::to_string(node));
    return *drive;
}

krx::NcAxisStruct& DriveRig::axis(uint8_t node, uint8_t channel, uint8_t network) {
    // Channel 1 is index 0. A channel of 0 is outside the range and would give -1.
    return drive_record(node, network).axis(channel - 1).axis();
}

krx::NcAxisStruct& DriveRig::virtual_axis(uint8_t node, uint8_t channel, uint8_t network) {
    return drive_record(node, network).virtual_axis(channel - 1).axis();
}

krx::NcModuleStruct& DriveRig::drive_module(uint8_t node, uint8_t channel, uint8_t network) {
    return drive_record(node, network).module(channel - 1).module();
}

std::vector<TraceRecord> DriveRig::net_trace() {
    const krx::net_trace& trace = manager().trace;
    // The records fill the end of the buffer, so counting back from there avoids knowing the
    // header's length, which differs between the short and the long form.
    krx::ByteReader ring(trace.buffer().last(trace.record_count() * sizeof(krx::netdat)));
    std::vector<TraceRecord> records;
    while (ring.remaining() > 0) {
        const auto record = ring.le<krx::netdat>();
        // Places are filled from the front, so the first ident of 0 ends the used part. Once the
        // ring has wrapped, newer records can stand before older ones, as in 6, 7, 3, 4, 5.
        if (record.ident == 0) break;
        // The first two data bytes are the code, low byte first, and the six from index 2 on are
        // the payload, so word(0) of the result is bytes 2 and 3 of the record.
        records.push_back({.ident = record.ident,
                           .code = krx::load_le<uint16_t>(record.data.data()),
                           .data = krx::load_le<std::array<uint8_t, 6>>(&record.data[2]),
                           .kind = record.kind,
                           .extra = record.extra,
                           .channel = record.channel,
                           .time = record.time});
    }
    return records;
}

std::vector<TraceRecord> DriveRig::net_trace(uint16_t code) {
    std::vector<TraceRecord> records = net_trace();
    // Filters a fresh copy, so the ring itself keeps its records.
    std::erase_if(records, [code](const TraceRecord& record) { return record.code != code; });
    return records;
}

std::vector<std::string> DriveRig::log_texts() {
    std::vector<std::string> texts;
    for (const sim::ErrorLogEntry& entry : plant.error_log()) texts.push_back(entry.text);
    return texts;
}

std::vector<ErrorRecord> error_records_of(const krx::NcStructHeader& handle) {
    // Follows the header's object pointer unchecked, so the handle must belong to an object.
    return error_records_of(*handle.object);
}

std::vector<ErrorRecord> error_records_of(const krx::NcObj& object) {
    std::vector<ErrorRecord> records;
    // The shown record is older than those in the fifo and therefore comes first. When none is
    // shown, no blank record is added.
    if (object.message().record.failed()) records.push_back(ErrorRecord::of(object.message().record));
    // The fifo is copied on purpose: committing a read moves the copy's position, and the object
    // keeps its errors. With a reference this look would consume them. The loop ends when there is
    // no entry left to read.
    for (auto fifo = object.errors.fifo; const auto* entry = nc_fifo_get_p_rd_data(fifo); nc_fifo_commit_read(fifo)) {
        records.push_back(ErrorRecord::of(entry->record));
    }
    return records;
}

std::vector<uint16_t> errors_of(const krx::NcStructHeader& handle) {
    std::vector<uint16_t> numbers;
    for (const ErrorRecord& record : error_records_of(handle)) numbers.push_back(record.number);
    return numbers;
}

// Walks the built-in tables instead of a list of its own, so each number known there gets a text,
// and one added later is covered without a change here.
sim::ErrorTextDesign german_texts(const std::string& name) {
    const krx::etx_ele english = krx::built_in_etx_ele();
    sim::ErrorTextDesign design{.name = name};
    for (const krx::TextRecord& record : english.errors.records) {
        const auto number = static_cast<uint16_t>(record.number.value());
        design.errors.push_back({number, "Fehler " + std::to_string(number), "Wert"});
    }
    for (const krx::TextRecord& record : english.parameters.records) {
        const auto id = static_cast<uint16_t>(record.number.value());
        // Parameters get a name only; the extra "Wert" belongs to the info of an error.
        design.parameters.push_back({id, "Parameter " + std::to_string(id)});
    }
    return design;
}

}  // namespace test
