// What each diagnostics action needs, does and puts out.
#include "drive/services/diagnostics/action_table.h"

#include <algorithm>

#include "drive/services/diagnostics/axis_documents.h"
#include "drive/services/diagnostics/trace_control.h"

namespace krx {
namespace {

using enum NcErrorNumber;

// Runs a diagnostics action from a table in which each row names the checks, the work, the writer
// and the output buffer. run_action finds the row, has check_call test the object list and the
// ident, then either releases the buffer or does the work, writes the document and hands it out.
// The steps share the VdgCall: it carries the selected entry, the kept lists and buffers, and the
// status that a failing step sets.
bool DefineExitFunction(VdgCall& call) {
    std::string_view function;
    std::string_view argument;
    if (!call.VdgMotionAction_InitParseXmlInput("VDG_Motion_DefineExitFunction",
                                                {{"PtrFunction", function}, {"PtrFunctionPar", argument}})) {
        return false;
    }
    ManagerDiagnostics& diagnostics = call.manager.diagnostics;
    diagnostics.exit_function = reinterpret_cast<VdgExitFunction>(nc_text_to_ulong(function));
    diagnostics.exit_argument = reinterpret_cast<void*>(nc_text_to_ulong(argument));
    if (diagnostics.exit_function == nullptr) return call.fail(VdgExitFunctionZero);
    return diagnostics.exit_argument != nullptr || call.fail(VdgExitArgumentZero);
}

bool build_object_list(VdgCall& call) {
    return call.kept.objects.VdgMotion_CreateNcConfig(call.manager, call.status);
}

bool require_object_list(VdgCall& call) {
    return !call.kept.objects.entries().empty() || call.fail(VdgObjectListMissing);
}

// Selects the entry for the rest of the call. An entry whose record has no object is refused here,
// because the writers for a single axis use the object without testing it.
bool VdgMotion_NcObjIdent_of_Axis(VdgCall& call, uint32_t ident) {
    call.entry = call.kept.objects.find(ident);
    if (call.entry == nullptr) return call.fail(VdgIdentInvalid);
    return call.entry->record->object != nullptr || call.fail(VdgObjectTypeInvalid);
}

struct ActionRow {
    VdgAction action;
    bool needs_list = false;  ///< For its release code too.
    bool (*work)(VdgCall&) = nullptr;
    void (*write)(XmlDocument&, const VdgCall&) = nullptr;  ///< After the work. With it comes `output`.
    HeapBuffer vdg_nc_list::*output = nullptr;
    HeapBuffer ObjectEntry::*entry_output = nullptr;  ///< Only an action that has one takes an ident other than 0.
};

using Kept = vdg_nc_list;

// A row with a writer needs an output too, since output_of uses it untested. NcObjList and
// ExistingNcObjList share one buffer, so the release code of either frees the same document.
constexpr ActionRow kActions[] = {
    {.action = VdgAction::DefineExitFunction, .work = DefineExitFunction},
    {.action = VdgAction::NcObjList,
     .work = build_object_list,
     .write = write_object_list,
     .output = &Kept::object_list},
    {.action = VdgAction::ExistingNcObjList,
     .work = require_object_list,
     .write = write_object_list,
     .output = &Kept::object_list},
    {.action = VdgAction::AxisInfo,
     .needs_list = true,
     .write = write_axis_info,
     .output = &Kept::all_axis_info,
     .entry_output = &ObjectEntry::axis_info},
    {.action = VdgAction::ErrorInfo,
     .needs_list = true,
     .write = write_error_lists,
     .output = &Kept::all_error_lists,
     .entry_output = &ObjectEntry::error_list},
    {.action = VdgAction::SaveNetTrace, .work = SaveNetTrace},
    {.action = VdgAction::CreateParTraceConfig, .work = CreateParTraceConfig},
    {.action = VdgAction::LoadParTraceConfig, .work = LoadParTraceConfig},
    {.action = VdgAction::StartParTrace, .work = StartParTrace},
    {.action = VdgAction::StopParTrace, .work = StopParTrace},
    {.action = VdgAction::GetParTraceInfo, .write = write_trace_info, .output = &Kept::trace_info},
    {.action = VdgAction::GetBasicInfo, .needs_list = true, .write = write_basic_info, .output = &Kept::basic_info},
};

// The list is tested before the ident, which is looked up in it. Ident 0 stands for no particular
// object and suits every row.
bool check_call(VdgCall& call, uint32_t ident, const ActionRow& row) {
    if (row.needs_list && !require_object_list(call)) return false;
    if (ident == 0) return true;
    return row.entry_output != nullptr ? VdgMotion_NcObjIdent_of_Axis(call, ident) : call.fail(VdgIdentNotZero);
}

// An entry is selected only for rows that have an entry_output, so that pointer is set whenever it
// is used. A release needs the ident of the original call to reach the same buffer.
HeapBuffer& output_of(const VdgCall& call, const ActionRow& row) {
    return call.entry != nullptr ? call.entry->*row.entry_output : call.kept.*row.output;
}

}  // namespace

bool run_action(VdgCall& call, uint32_t ident, VdgAction action) {
    // Comparing the release codes of both sides lets one row answer to its action and to the
    // release of it.
    const ActionRow* row = std::ranges::find_if(
        kActions, [&](const ActionRow& each) { return release_of(each.action) == release_of(action); });
    if (row == std::end(kActions)) return call.fail(VdgActionInvalid);
    if (!check_call(call, ident, *row)) return false;
    // The row matched but the code is not its action, so this is a release. Without a writer there
    // is nothing to free, and the call succeeds.
    if (action != row->action) return row->write == nullptr || call.release(output_of(call, *row));

    // Work precedes writing because the writer may depend on it: NcObjList first builds the list
    // that write_object_list then prints.
    if (row->work != nullptr && !row->work(call)) return false;
    if (row->write == nullptr) return true;
    XmlDocument xml(call.kept.document);
    row->write(xml, call);
    return call.hand_out(xml, output_of(call, *row));
}

}  // namespace krx
