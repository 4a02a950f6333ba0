// Stores, loads, starts and stops parameter traces for the diagnostics manager, and saves the network trace.
#include "drive/services/diagnostics/trace_control.h"

#include <algorithm>
#include <mutex>

#include "drive/services/actions/action_entries.h"
#include "drive/services/diagnostics/axis_documents.h"
#include "drive/services/diagnostics/error_element.h"
#include "drive/services/trace/mtc_text.h"
#include "drive/services/transfers/data_object.h"
#include "drive/services/transfers/date_stamps.h"
#include "drive/services/transfers/module_request.h"
#include "drive/services/transfers/network_trace_jobs.h"

namespace krx {
namespace {

using enum NcErrorNumber;

// Runs parameter traces through a trace object that belongs to the diagnostics manager. A
// configuration is first stored as a data module, then loaded by name into that object, and a
// start is refused until a load has succeeded. The name of the loaded module is kept between calls
// and appears in both information documents. Actions that fail leave the reason in the call's
// status and return false. Whether a trace runs, and whose it is, comes from the manager's
// multi-axis trace state, which the application's traces share.
enum class ParTraceStatus : uint8_t { Idle = 0, Own = 1, Applications = 2, Stopping = 3 };

NcObj& own_trace_object(const VdgCall& call) {
    return *call.manager.diagnostics.trace_object;
}

// Returns a copy, so that the running object and the stop request come from the same moment.
MultiAxisTraceState trace_state(const VdgCall& call) {
    const std::lock_guard lock(call.manager.locks.global_data);
    return call.manager.multi_axis_trace;
}

ParTraceStatus VdgMotion_ParTraceStatus(const VdgCall& call) {
    const MultiAxisTraceState state = trace_state(call);
    if (state.running == nullptr) return ParTraceStatus::Idle;
    // Tested before the owner: a trace that is being stopped is reported as 3, whether it is the
    // interface's own or an application's.
    if (state.stop_requested) return ParTraceStatus::Stopping;
    return state.running == &own_trace_object(call) ? ParTraceStatus::Own : ParTraceStatus::Applications;
}

std::string_view configuration_name(const VdgCall& call) {
    // A dash stands for no loaded configuration.
    return call.kept.trace_configuration.empty() ? "-" : call.kept.trace_configuration.view();
}

// Copied under the lock, so the caller can go on using the record after the message has been
// acknowledged.
err_rec pending_trace_error(const VdgCall& call) {
    const std::lock_guard lock(call.manager.locks.global_data);
    return own_trace_object(call).message().record;
}

bool check_module_name(VdgCall& call, std::string_view name) {
    if (name.empty()) return call.fail(VdgModuleNameMissing);
    // Names of 1 to 10 characters pass; one of 11 is refused rather than cut, as a cut name could
    // denote another module.
    return name.size() <= kMaxModuleNameLength || call.fail(VdgModuleNameTooLong);
}

bool command_trace(VdgCall& call, NcAction action) {
    // fail gives false, so the expression is true for Ok and otherwise sets the error and yields
    // false.
    return VdgMotion_ncaction_hw(own_trace_object(call), NcSubject::Trace, action) == NcIfResult::Ok ||
           call.fail(VdgNcActionFailed);
}

/// Copies a configuration, with a "FileDescription" as the first child of its root.
bool describe_configuration(VdgCall& call, XmlDocument& xml, std::string_view source, std::string_view file_name) {
    // The result is longer than its source, so a source that is too large already need not be
    // parsed.
    if (source.size() > kDocumentBufferSize) return call.fail(VdgMemoryAllocFailed);
    auto reader = init_xml_mtc(source, call.status);
    if (!reader) return false;
    // Past the root's attributes, so that a '>' in one of their values is not taken for the end of its tag.
    while (nc_xmlAttrNext_GetData(*reader)) {
    }
    // With the attributes consumed, the reader stands at the end of the root's tag, where a slash
    // shows that the root is empty.
    const size_t tag_end = reader->position;
    const bool empty_root = source.substr(tag_end).starts_with("/>");
    const auto behind_root = nc_xmlElAct_PtrAfterLineEnd(*reader);
    if (reader->malformed || !behind_root) return call.fail(MtcElementInvalid);

    // An empty root is opened to take the description.
    xml.markup(source.substr(0, empty_root ? tag_end : *behind_root));
    // The copy stopped before the slash, so the tag still has to be closed.
    if (empty_root) xml.markup(">");
    xml.markup(" <FileDescription");
    // The name is a view into the caller's XML and still carries its entities; escaping them again
    // would change the name.
    xml.text("Name", file_name, XmlDocument::Entities::Kept);
    xml.markup(" />");
    // An empty root has no end tag in the source, so it is written here.
    if (empty_root) xml.markup("</Trace>");
    // Everything behind the root's tag follows unchanged: the children and end tag, or, for an
    // empty root, whatever comes after it.
    xml.markup(source.substr(*behind_root));
    // Catches a source that fitted by itself but has outgrown the buffer with the description.
    return (xml.complete() && xml.view().size() <= kDocumentBufferSize) || call.fail(VdgMemoryAllocFailed);
}

}  // namespace

bool SaveNetTrace(VdgCall& call) {
    NcDataObject request{.type = NcDataObjectType::DataModule};
    text_string_copy(request.name, nc_KxModDefaultNameDateTimeKey("$h").view());
    return rzt_cmd_save_network_trace(call.manager, call.status, request);
}

bool CreateParTraceConfig(VdgCall& call) {
    // An attribute missing from the input leaves its view empty, which the checks on the names
    // below report as missing.
    std::string_view file_name;
    std::string_view module_name;
    std::string_view length_text;
    std::string_view address_text;
    if (!call.VdgMotionAction_InitParseXmlInput("VDG_Motion_CreateParTraceConfig", {{"FileName", file_name},
                                                                                    {"KxModName", module_name},
                                                                                    {"DataLen", length_text},
                                                                                    {"DataAddress", address_text}})) {
        return false;
    }
    const uint32_t length = nc_text_to_ulong(length_text);
    const auto* address = reinterpret_cast<const char*>(nc_text_to_ulong(address_text));
    if (file_name.empty()) return call.fail(VdgFileNameMissing);
    if (!check_module_name(call, module_name)) return false;
    if (length == 0) return call.fail(VdgDataLengthZero);
    if (address == nullptr) return call.fail(VdgDataAddressZero);

    // Built in the buffer that the actions share. The module request points into it, so nothing
    // may write there until the command has returned.
    XmlDocument xml(call.kept.document);
    if (!describe_configuration(call, xml, {address, length}, file_name)) return false;
    NcDataModuleRequest request{.module_type = static_cast<uint16_t>(NcDatModType::TraceConfiguration),
                                .version = kOwnDataModuleVersion,
                                .length = xml.view().size(),
                                .data = xml.view().data()};
    text_string_copy(request.name, module_name);
    return rzt_cmd_create_datmo(call.manager, call.status, &request);
}

bool LoadParTraceConfig(VdgCall& call) {
    std::string_view name;
    if (!call.VdgMotionAction_InitParseXmlInput("VDG_Motion_LoadParTraceConfig", {{"KxModName", name}})) return false;
    if (!check_module_name(call, name)) return false;

    // The upload still reads the configuration when the status already says that the recording has ended.
    NcObj& object = own_trace_object(call);
    if (is_recording(object.trace().config.status) || trace_state(call).running == &object) {
        return call.fail(VdgTraceAlreadyStarted);
    }
    const auto module = nc_get_datobj_data(call.manager, NcDataObjectType::DataModule, {.name = name},
                                           NcDatModType::TraceConfiguration, call.status);
    if (!module) return false;
    // The configuration is parsed into a local value first, so a malformed module does not disturb
    // the one already loaded.
    const auto config = read_xml_mtc_mutrc(call.manager, as_text(module->data), call.status);
    if (!config) return false;

    // Configuration and name change together, after the last step that can fail. A failed load
    // therefore leaves the earlier pair in force, and it can still be started.
    object.trace().config = *config;
    call.kept.trace_configuration = FixedText<kMaxModuleNameLength>(name);
    return true;
}

bool StartParTrace(VdgCall& call) {
    if (call.kept.trace_configuration.empty()) return call.fail(VdgNoTraceConfiguration);
    NcObj& object = own_trace_object(call);
    // Any running trace blocks a start; the error tells the caller whether it is the interface's
    // own or an application's.
    if (const NcObj* running = trace_state(call).running) {
        return call.fail(running == &object ? VdgTraceAlreadyStarted : VdgTraceStartedByApplication);
    }
    // Loading replaces the configuration alone, so the kind and format of the module that takes
    // the recording are set at each start.
    object.trace().data_object.type = NcDataObjectType::DatedDataModule;
    object.trace().data_object.format = NcDataObjectFormat::Binary;
    return command_trace(call, NcAction::StartAndSave);
}

bool StopParTrace(VdgCall& call) {
    // Whether a trace is running is not tested here; the outcome of the action decides.
    return command_trace(call, NcAction::Stop);
}

void write_trace_info(XmlDocument& xml, const VdgCall& call) {
    // The record shown, the FIFO behind it and the note of an overflow. Errors that keep coming wait for the next call.
    constexpr size_t kMostErrors = kErrorFifoCapacity + 2;

    // The status first: a trace that is seen to have ended has entered its error by then.
    const ParTraceStatus status = VdgMotion_ParTraceStatus(call);
    err_rec error = pending_trace_error(call);
    xml.markup("<VDG_Motion_ParTraceInfo");
    xml.text("KxModName", configuration_name(call));
    xml.number("TraceStatus", static_cast<uint32_t>(status));
    // Taken before the loop acknowledges anything, so it tells that errors were pending when the
    // call began, even if none is left afterwards.
    xml.number("TraceError", error.failed());
    xml.markup(">");
    // Two pending errors give two records and two acknowledgements; the third reading finds none
    // and ends the loop.
    for (size_t count = 0; count < kMostErrors && error.failed(); ++count) {
        // The record carries no time, so its time attribute is empty. An error without a text is
        // still listed, with its numbers.
        VdgMotion_CreateXmlErrorRecord(xml, call.manager, {.record = error, .time = {}},
                                       VdgMotion_CreateErrorText(call.manager, error).value_or(ErrorTexts{}));
        // The result can be ignored: if the acknowledgement fails, the same error is read again
        // and the limit on the count ends the loop.
        static_cast<void>(VdgMotion_ncaction_hw(own_trace_object(call), NcSubject::Message, NcAction::Acknowledge));
        error = pending_trace_error(call);
    }
    xml.markup("</VDG_Motion_ParTraceInfo>");
}

void write_basic_info(XmlDocument& xml, const VdgCall& call) {
    const std::span<const ObjectEntry> entries = call.kept.objects.entries();
    xml.markup("<VDG_Motion_BasicInfo");
    xml.number("ParTraceStatus", static_cast<uint32_t>(VdgMotion_ParTraceStatus(call)));
    xml.text("ParTraceKxModName", configuration_name(call));
    xml.number("AxesConfigured", entries.size());
    // Warnings count too, since has_alarm covers both. Four axes with one error and one warning
    // give 4 configured and 2 in error.
    xml.number("AxesInError", static_cast<uint32_t>(std::ranges::count_if(entries, has_alarm)));
    xml.markup(" />");
}

}  // namespace krx
