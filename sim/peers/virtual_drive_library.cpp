// Starts a library's drives and serves their mailboxes and node records.
#include "sim/peers/virtual_drive_library.h"

#include <stdexcept>

#include "platform/powerlink.h"
#include "sim/kernel/service.h"

namespace sim {
namespace {

using namespace wire;

/// The firmware image follows it.
struct DataHead {
    // The `Kind` widened to 32 bits, so that the head is eight bytes without padding.
    uint32_t hardware_type;
    // Counts the image alone, without these eight bytes.
    uint32_t firmware_length;
};

/// These drives have no hardware to wait for.
DriveDesign spec_from(const uint8_t* data) {
    // A start function gets a bare pointer without a size, so the image's extent comes from the
    // head. With a `firmware_length` of 100, the image is bytes 8 to 107.
    const auto head = get<DataHead>({data, sizeof(DataHead)});
    const Bytes firmware(data + sizeof head, data + sizeof head + head.firmware_length);
    // Nothing is lost by narrowing, since `data_section` only writes a `Kind`, which has eight
    // bits itself.
    return {.hardware_type = static_cast<uint8_t>(head.hardware_type),
            .boot_loader = firmware,
            .system = firmware,
            .has_identification_block = false,
            .restart_us = 0,
            .synchronise_us = 0,
            .parameter_enable_us = 0,
            .cyclic_answer_cycles = 0,
            .acyclic_answer_cycles = 0};
}

}  // namespace

Bytes VirtualDriveLibraries::function_section() {
    // The table is packed with the address of `start` in this process, so the section works only
    // in the process that built it.
    return pack(vdrive::FunctionTable{start});
}

Bytes VirtualDriveLibraries::data_section(Kind kind, View firmware) {
    Bytes data = pack(DataHead{static_cast<uint32_t>(kind), firmware.size()});
    data.insert(data.end(), firmware.begin(), firmware.end());
    return data;
}

uint32_t VirtualDriveLibraries::start(const void* data, vdrive::Configuration* configuration) {
    if (in_cyclic_context()) trap("a drive library is started in a cyclic context");
    // The caller has no object to pass to this plain function, so it finds the libraries through
    // the service.
    auto& self = service<VirtualDriveLibraries>();
    // A result other than 0 leaves everything as it was: no library is added, and the
    // configuration's `cycle` is not set.
    if (self.start_result != 0) return self.start_result;

    const DriveDesign design = spec_from(static_cast<const uint8_t*>(data));
    // The library keeps a reference to the configuration, which must therefore outlive it.
    // `libraries_` is a list because the address of this element goes to the caller below, and
    // later starts must not move it.
    Library& library = self.libraries_.emplace_back(Library{*configuration, {}});
    for (const vdrive::Interface& records : std::span(configuration->interfaces, configuration->interface_count)) {
        library.segments.emplace_back(records, design);
    }
    // Set only after all segments exist, as their constructors trap on a bad node record.
    configuration->cycle_argument = &library;
    configuration->cycle = cycle;
    return 0;
}

void VirtualDriveLibraries::cycle(void* library) {
    // The argument is the pointer that `start` stored in `cycle_argument`.
    auto& [configuration, segments] = *static_cast<Library*>(library);
    // The network time is read through its pointer in each cycle, as the configuration's owner
    // moves it on.
    for (Segment& segment : segments) segment.cycle({*configuration.network_time, configuration.cycle_time_us});
}

VirtualDriveLibraries::Segment& VirtualDriveLibraries::segment(Kind kind, uint8_t interface_index) {
    // Newest first: a manager that was loaded again has started its libraries again.
    for (auto library = libraries_.rbegin(); library != libraries_.rend(); ++library) {
        for (Segment& segment : library->segments) {
            if (Kind{segment.hardware_type} == kind && segment.records.index == interface_index) return segment;
        }
    }
    throw std::out_of_range("no library serves this interface");
}

ServoDrive& VirtualDriveLibraries::drive(Kind kind, uint8_t interface_index, uint8_t node) {
    // `at` throws `std::out_of_range` for an unknown node, like `segment` for an unknown
    // interface.
    return segment(kind, interface_index).drives.at(node);
}

// Returns the record in place, not a copy, so a caller sees what later cycles write to it.
const vdrive::Node& VirtualDriveLibraries::node_record(Kind kind, uint8_t interface_index, uint8_t node) {
    const vdrive::Interface& records = segment(kind, interface_index).records;
    const std::span nodes(records.nodes, records.node_count);
    const auto found = std::ranges::find(nodes, node, &vdrive::Node::number);
    if (found == nodes.end()) throw std::out_of_range("no such node");
    return *found;
}

VirtualDriveLibraries::Segment::Segment(const vdrive::Interface& interface, const DriveDesign& design)
    : records(interface), hardware_type(design.hardware_type) {
    for (const vdrive::Node& node : nodes()) {
        // `take_outputs` and `give_inputs` follow these pointers unchecked in each cycle, so a gap
        // has to be caught here. The user data pointers are not required, because their sizes may
        // be 0.
        if (node.channel >= kChannels || node.output == nullptr || node.input == nullptr || node.request == nullptr ||
            node.response == nullptr) {
            trap("an incomplete node record");
        }
        // Records are per channel but drives are per node. Two records for node 5, channels 0 and
        // 1, make one drive: the second finds the number taken and adds nothing.
        drives.try_emplace(node.number, design);
    }
}

void VirtualDriveLibraries::Segment::cycle(CycleTime time) {
    // All commands arrive before the first drive runs, and reports are collected after the last
    // one. The middle pass goes over the drives, not the records, so a drive with three records
    // still runs once per cycle.
    for (const vdrive::Node& node : nodes()) take_outputs(node);
    for (auto& [number, drive] : drives) drive.cycle(time, *this);
    for (const vdrive::Node& node : nodes()) give_inputs(node);
}

void VirtualDriveLibraries::Segment::take_outputs(const vdrive::Node& node) {
    ServoDrive& drive = drives.at(node.number);
    if (vdrive::Slot& slot = *node.request; slot.full != 0) {
        // Checked before the view is cut, since `first` has no defined result beyond the end of
        // its span.
        if (slot.length > slot.telegram.size()) trap("a request that is longer than its slot");
        drive.receive(View(slot.telegram).first(slot.length));
        // The slot is released only after the drive has received the telegram, because the view
        // points into the slot.
        slot.full = 0;
    }
    const auto command = drive.command(node.channel);
    // The frame's first 12 bytes come from `output`, and up to 20 bytes from a separate buffer
    // follow at offset 12. A `user_output_size` of 8 fills bytes 12 to 19 and leaves the rest of
    // the command untouched.
    std::copy_n(node.output, frame::kTelegramSize, command.begin());
    std::copy_n(node.user_output, std::min<size_t>(node.user_output_size, frame::kUserDataSize),
                &command[frame::kCommandUserData]);
}

void VirtualDriveLibraries::Segment::give_inputs(const vdrive::Node& node) {
    ServoDrive& drive = drives.at(node.number);
    // While the last answer is still in the slot, `take_answer` is not called, so the next answer
    // stays with the drive.
    if (vdrive::Slot& slot = *node.response; slot.full == 0) {
        if (const auto answer = drive.take_answer(node.channel)) {
            // The length is the answer's own, even where a fault has made that longer than the slot.
            slot.length = answer->size();
            std::copy_n(answer->begin(), std::min(answer->size(), slot.telegram.size()), slot.telegram.begin());
            // Set last, so that a full slot has its length and bytes.
            slot.full = 1;
        }
    }
    // Answers above pass even before the drive is cyclic, but the inputs keep their old contents
    // until then.
    if (!drive.cyclic()) return;
    const View report = drive.report(node.channel);
    // The report is split. Bytes 0 to 31 and the send slots from 52 keep their offsets in `input`,
    // while the user data from 32 to 51 goes to its own buffer. Bytes 32 to 51 of `input` are not
    // written.
    std::ranges::copy(report.first(frame::kReportUserData), node.input);
    std::ranges::copy(report.subspan(frame::kFirstSendSlot), node.input + frame::kFirstSendSlot);
    std::copy_n(&report[frame::kReportUserData], std::min<size_t>(node.user_input_size, frame::kUserDataSize),
                node.user_input);
}

View VirtualDriveLibraries::Segment::frame_of(uint8_t node) const {
    // Only the managing node has a frame here; any other number gives an empty view.
    return node == pl::kManagingNode ? View(records.broadcast, records.broadcast_size) : View{};
}

View VirtualDriveLibraries::Segment::report_of(uint8_t node, uint8_t channel) const {
    // Uses `find` because the node number comes from a drive and may not exist. An unknown node or
    // a channel from 3 up gives an empty view instead of an exception.
    const auto sender = drives.find(node);
    return sender != drives.end() && channel < kChannels ? sender->second.report(channel) : View{};
}

}  // namespace sim
