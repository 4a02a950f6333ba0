// A diagnostics action while it runs: what it works on, how it reads its input and how it hands out its document.
// Actions run one after another in the diagnostics task, so what they keep needs no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/status.h"
#include "drive/include/diagnostics.h"
#include "drive/services/diagnostics/object_list.h"
#include "drive/services/diagnostics/xml_document.h"

namespace krx {

inline constexpr size_t kDocumentBufferSize = 10240;
inline constexpr size_t kMaxModuleNameLength = 10;

/// What lasts from one action to the next.
struct vdg_nc_list {
    ObjectList objects;

    HeapBuffer object_list;
    HeapBuffer all_axis_info;
    HeapBuffer all_error_lists;
    HeapBuffer trace_info;
    HeapBuffer basic_info;

    FixedText<kMaxModuleNameLength> trace_configuration;  ///< The module that was last loaded.
    std::array<char, kDocumentBufferSize> document{};
};

/// Where the value of an attribute of the input goes.
struct InputAttribute {
    std::string_view name;
    std::string_view& value;
};

struct VdgCall {
    nc_list& manager;
    vdg_nc_list& kept;
    VdgMotionActionRec& record;
    ObjectEntry* entry = nullptr;  ///< The one that the ident names; null for ident 0.
    err_rec status;

    /// Always false.
    bool fail(NcErrorNumber number) { return set_error(status, number); }

    /// Reads the attributes of the input's root. The values point into the input; those not given stay as they are.
    [[nodiscard]] bool VdgMotionAction_InitParseXmlInput(std::string_view root,
                                                         std::initializer_list<InputAttribute> attributes);

    [[nodiscard]] bool release(HeapBuffer& output);

    /// Replaces `output` by a copy of the document, and enters that into the record.
    [[nodiscard]] bool hand_out(const XmlDocument& xml, HeapBuffer& output);
};

}  // namespace krx
