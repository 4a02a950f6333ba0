// The diagnostics actions on traces, and the documents that tell how the parameter trace stands. They work on the
// interface's own trace object, so the application's configuration is never touched. For the diagnostics task.
#pragma once

#include "drive/services/diagnostics/vdg_call.h"

namespace krx {

[[nodiscard]] bool SaveNetTrace(VdgCall& call);
[[nodiscard]] bool CreateParTraceConfig(VdgCall& call);
[[nodiscard]] bool LoadParTraceConfig(VdgCall& call);
[[nodiscard]] bool StartParTrace(VdgCall& call);
[[nodiscard]] bool StopParTrace(VdgCall& call);

/// Acknowledges the errors of the trace object that it lists.
void write_trace_info(XmlDocument& xml, const VdgCall& call);
void write_basic_info(XmlDocument& xml, const VdgCall& call);

}  // namespace krx
