#include "trace/qval/QvalApi.h"

#include "trace/support/System.h"

void* _GetQvalApiEntry(uint32_t id, void* fallback) {
    auto* const getter = FindFunction<decltype(_im_qvalApiGetExport)>("_im_qvalApiGetExport");
    void* const function = getter != nullptr ? getter(id) : nullptr;
    return function != nullptr ? function : fallback;
}
