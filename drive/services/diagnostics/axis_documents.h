// The documents about the axes of the object list. For the diagnostics task.
#pragma once

#include "drive/services/diagnostics/vdg_call.h"

namespace krx {

void write_object_list(XmlDocument& xml, const VdgCall& call);

// For the call's entry or, without one, a document for each entry, one behind the other.

void write_axis_info(XmlDocument& xml, const VdgCall& call);
void write_error_lists(XmlDocument& xml, const VdgCall& call);

/// Whether the axis shows an error or a warning.
[[nodiscard]] bool has_alarm(const ObjectEntry& entry);

}  // namespace krx
