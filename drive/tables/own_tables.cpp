// The descriptors and the English texts that are part of the module.
#include "drive/tables/table_builder.h"

namespace krx {
namespace {

using enum ParType;

constexpr ParameterRow kParameterRows[] = {
#include "drive/tables/rows/parameters.inc"
};

constexpr ErrorRow kErrorRows[] = {
#include "drive/tables/rows/errors.inc"
};

constexpr ParDescImage<kParameterRows> kParameterDescriptors;
constexpr ParDescTable kParameterTable = kParameterDescriptors.table();
constexpr TextImage<kParameterRows> kParameterNames;
constexpr ErrInfImage<kErrorRows> kErrorDescriptors;
constexpr TextImage<kErrorRows> kErrorTexts;

}  // namespace

const ParDescTable& own_par_desc() {
    return kParameterTable;
}

ErrInfTable own_errinf_desc() {
    return kErrorDescriptors.descriptors;
}

etx_ele built_in_etx_ele() {
    etx_ele element{.errors = kErrorTexts.list(), .parameters = kParameterNames.list()};
    kBuiltInTextsName.copy(element.name.data(), element.name.size() - 1);
    return element;
}

}  // namespace krx
