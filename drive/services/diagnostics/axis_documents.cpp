// Writes the object list, the state of axes and their error histories. Axis structures are read without a lock, as
// the application reads them.
#include "drive/services/diagnostics/axis_documents.h"

#include <cinttypes>
#include <mutex>

#include "drive/services/diagnostics/error_element.h"

namespace krx {
namespace {

// Produces three documents from the kept object entries: the list of objects, the state of axes
// and their error histories. The two axis documents go through write_each, which covers the
// selected entry or, without one, each entry that has an object. Attributes are added between an
// opening markup call and the one that closes the tag, so the order of the calls is the syntax of
// the document. Only the error history is copied under the manager's lock before it is written.
constexpr std::string_view kSoftwareName = "KRX10";
constexpr std::string_view kNoName = "-";

// The first match wins: a simulated HVL drive is reported as a simulation. A dash stands in for a
// missing object or an empty order text.
std::string_view VdgMotion_GetDriveName(const NcObj* object) {
    if (object == nullptr) return kNoName;
    const NcMod& drive = *object->drive;
    if (drive.simulation.simulated) return "KORVEX Simulation";
    if (drive.kind == NcDriveKind::Hvl) return "KORVEX HVL";
    const std::string_view order = text_in(drive.identity.info.drive.order);
    return order.empty() ? kNoName : order;
}

void write_interface_type(XmlDocument& xml, NcObjDepl::InterfaceType type) {
    constexpr std::string_view kName = "InterfaceType";
    switch (type) {
        case NcObjDepl::InterfaceType::Powerlink: return xml.text(kName, "POWERLINK");
        case NcObjDepl::InterfaceType::Can: return xml.text(kName, "CAN");
        case NcObjDepl::InterfaceType::Hvl: return xml.text(kName, "HVL");
        // A type without a name is still shown by its number, for example 7 as (UINT)7.
        default: return xml.formatted(kName, "(UINT)%u", static_cast<unsigned>(type));
    }
}

void VdgMotion_CreateXmlNcObject_NcObjList(XmlDocument& xml, const ObjectEntry& entry) {
    const NcObjDepl& record = *entry.record;
    xml.markup("<NcObject");
    xml.text("Name", record.access_name);
    xml.text("InterfaceName", record.interface_name);
    write_interface_type(xml, record.interface_type);
    xml.text("Type", record.type == NcObjDepl::Type::Axis ? "ncAXIS" : "ncV_AXIS");
    xml.number("NodeNumber", record.node);
    // Channels are stored from 0 and shown from 1.
    xml.number("Channel", record.channel + 1);
    xml.text("NcSwId", kSoftwareName);
    // Padded to eight hex digits: ident 0x1A appears as 0x0000001A.
    xml.formatted("Ident", "0x%08" PRIX32, entry.ident());
    xml.text("HwNameDrive", VdgMotion_GetDriveName(record.object));
    xml.markup(" />");
}

// Needs an entry with an object. The status is a nested element, so the name and drive attributes
// must be complete before the outer tag is closed.
void VdgMotion_Length_CreateXmlAxisInfo(XmlDocument& xml, const ObjectEntry& entry) {
    const NcAxisStruct& axis = entry.record->object->axis();
    xml.markup("<VDG_Motion_AxisInfo");
    xml.text("Name", text_in(axis.header.name));
    xml.text("Drive", VdgMotion_GetDriveName(entry.record->object));

    xml.markup("> <Status");
    xml.number("HomingOK", axis.homing.done);
    xml.number("ControllerON", axis.controller.on);
    xml.number("SimulationON", axis.simulation.on);
    xml.number("MovementActive", axis.move.kind != NcMoveKind::Standstill);
    xml.formatted("Position", "%" PRId32, axis.monitor.position);
    xml.real("Speed", axis.monitor.speed);

    const NcDigitalInputStatus& inputs = axis.digital_inputs.status;
    xml.number("DigInEnable", inputs.enable);
    xml.number("DigInTrigger1", inputs.trigger1);
    xml.number("DigInTrigger2", inputs.trigger2);
    xml.number("DigInPosHwLimit", inputs.positive_limit);
    xml.number("DigInNegHwLimit", inputs.negative_limit);
    xml.number("DigInRefSwitch", inputs.reference_switch);
    xml.number("Alarm", has_alarm(entry));
    xml.markup(" /> </VDG_Motion_AxisInfo>");
}

/// The ring of an error FIFO keeps what has been acknowledged until it is overwritten.
struct ErrorHistory {
    std::array<err_rec_entry, kErrorFifoCapacity> ring;
    // One past the newest entry. In a ring of 8 with write_index 3, age 0 is slot (3 + 8 - 1 - 0)
    // % 8 = 2 and age 3 is slot 7. Adding the size first keeps the unsigned sum from going below
    // zero.
    size_t write_index;
    // How many of the newest entries are not yet acknowledged.
    size_t pending;

    /// Age 0 is the newest.
    const err_rec_entry& at(size_t age) const { return ring[(write_index + ring.size() - 1 - age) % ring.size()]; }
};

ErrorHistory history_of(const NcObj& object) {
    // Held while ring, index and counts are copied, so that they fit together. The slower work on
    // the texts then runs on the copy, without the lock.
    const std::lock_guard lock(object.drive->manager->locks.global_data);
    const NcErrorCounts& count = object.message().count;
    return {object.errors.entries, object.errors.fifo.write_index,
            size_t{count.errors} + count.warnings + count.function_block};
}

void VdgMotion_Length_CreateErrorList(XmlDocument& xml, const ObjectEntry& entry) {
    const NcObj& object = *entry.record->object;
    const nc_list& manager = *object.drive->manager;
    const ErrorHistory history = history_of(object);

    open_error_list(xml, entry.record->access_name);
    // An unused slot 0 is taken for an empty history, and a blank becomes the content of the
    // element.
    if (!history.ring.front().record.failed()) xml.markup(" ");
    // Goes from newest to oldest and stops at the first unused slot, or after one full round.
    for (size_t age = 0; age < history.ring.size() && history.at(age).record.failed(); ++age) {
        // A record without a text is left out but still counts in age, so the marks of older
        // entries stay right. With two pending, ages 0 and 1 get "0" and the rest "1".
        if (const auto texts = VdgMotion_CreateErrorText(manager, history.at(age).record)) {
            VdgMotion_CreateXmlErrorRecord(xml, manager, history.at(age), *texts, age < history.pending ? "0" : "1");
        }
    }
    close_error_list(xml);
}

void write_each(XmlDocument& xml, const VdgCall& call, void (*write)(XmlDocument&, const ObjectEntry&)) {
    if (call.entry != nullptr) return write(xml, *call.entry);
    for (const ObjectEntry& entry : call.kept.objects.entries()) {
        // Objects may be missing in the full list, and the writers would dereference null.
        if (entry.record->object != nullptr) write(xml, entry);
    }
}

}  // namespace

void write_object_list(XmlDocument& xml, const VdgCall& call) {
    const std::span<const ObjectEntry> entries = call.kept.objects.entries();
    xml.markup("<VDG_Motion_NcObjList");
    xml.text("NcSwId", kSoftwareName);
    xml.text("NcSwVersionString", nc_version_to_string(call.manager.version).view());
    xml.number("NcObjNum", entries.size());
    xml.number("NcObjErrorListLen", kErrorFifoCapacity);
    xml.markup(">");
    // Entries without an object are listed too, so the number of elements agrees with NcObjNum.
    for (const ObjectEntry& entry : entries) VdgMotion_CreateXmlNcObject_NcObjList(xml, entry);
    xml.markup("</VDG_Motion_NcObjList>");
}

void write_axis_info(XmlDocument& xml, const VdgCall& call) {
    write_each(xml, call, VdgMotion_Length_CreateXmlAxisInfo);
}

void write_error_lists(XmlDocument& xml, const VdgCall& call) {
    write_each(xml, call, VdgMotion_Length_CreateErrorList);
}

// Looks at the object's current message record, not at the history. An entry without an object has
// no alarm.
bool has_alarm(const ObjectEntry& entry) {
    const NcObj* object = entry.record->object;
    return object != nullptr && object->message().record.failed();
}

}  // namespace krx
