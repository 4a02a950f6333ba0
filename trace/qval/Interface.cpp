#include "trace/qval/Interface.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "trace/blocks/ComponentObjects.h"
#include "trace/qval/QvalTrace2.h"
#include "trace/qval/TraceHdaRecs.h"
#include "trace/support/Logbook.h"

KX::QvalIfWrapper::QvalIfWrapper(qval_instance_base_t& object) {
    instance = &object;
    std::snprintf(name_.data(), name_.size(), "Qval@%p", static_cast<void*>(instance));
}

KX::QvalIfWrapper::~QvalIfWrapper() {
    if (IServiceRegistry* const registry = GetServiceRegistry()) registry->unregisterService(ServiceRef(*this));
}

void _SetupQvalInstance() {
    KX::IServiceRegistry* const registry = GetServiceRegistry();
    if (registry == nullptr || !QvalWrapperList.empty()) return;
    try {
        // Both exist before a front end can find either.
        for (qval_instance_base_t* const object : {QvTrace2::GetSingleton(), QvHdaRecs::GetSingleton()}) {
            QvalWrapperList.push_back(std::make_unique<KX::QvalIfWrapper>(*object));
            registry->registerService(KX::ServiceRef(*QvalWrapperList.back()), 0);
        }
    } catch (const std::bad_alloc&) {
        // Without the memory for them the objects are not offered, as without a registry; the blocks work all the same.
        _RemoveQvalInstance();
        return;
    }
    std::atexit(_RemoveQvalInstance);  // For an unload without EXIT: this runs before the objects' destructors.
    LogTraceComponentVersionInfo();
}

void _RemoveQvalInstance() {
    QvalWrappers wrappers = std::exchange(QvalWrapperList, {});
    while (!wrappers.empty()) wrappers.pop_back();
}
