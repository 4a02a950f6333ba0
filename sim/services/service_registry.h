// The service registry.
#pragma once

#include <vector>

#include "platform/service_registry.h"

namespace sim {

class ServiceRegistry final : public KX::IServiceRegistry {
public:
    /// Clear it for a system without a registry.
    bool present = true;

    /// Oldest first.
    const std::vector<KX::IAbstractService*>& services() const { return services_; }

    void registerService(const KX::ServiceRef& service, uint32_t options) override;
    void unregisterService(const KX::ServiceRef& service) override;

private:
    std::vector<KX::IAbstractService*> services_;
};

}  // namespace sim
