#include "sim/services/service_registry.h"

#include <algorithm>

#include "sim/kernel/service.h"

namespace sim {

void ServiceRegistry::registerService(const KX::ServiceRef& service, uint32_t options) {
    platform_call(__func__);
    if (options != 0) trap("registers a service with unknown options");
    if (std::ranges::count(services_, &service.get()) != 0) trap("registers a service twice");
    service.get().acquire();
    services_.push_back(&service.get());
}

void ServiceRegistry::unregisterService(const KX::ServiceRef& service) {
    platform_call(__func__);
    if (std::erase(services_, &service.get()) != 0) service.get().release();
}

extern "C" KX::IServiceRegistry* GetServiceRegistry() {
    platform_call(__func__);
    auto& registry = service<ServiceRegistry>();
    return registry.present ? &registry : nullptr;
}

}  // namespace sim
