// The registry in which modules announce their services. The order of the virtual functions is shared.
#pragma once

#include <cstdint>

namespace KX {

struct IfIdentifierType {
    uint32_t classification;
    uint32_t id;

    bool operator==(const IfIdentifierType&) const = default;
};

class IAbstractService {
public:
    /// Both return the new reference count.
    virtual int32_t acquire() = 0;
    virtual int32_t release() = 0;
    virtual ~IAbstractService() = default;

    virtual uint32_t getClassification() const = 0;
    virtual const char* getInstanceName() const = 0;
    virtual bool hasInterface(const IfIdentifierType& identifier) const = 0;
};

/// Counts as a reference to a service for as long as it exists.
class ServiceRef {
public:
    explicit ServiceRef(IAbstractService& service) : service_(service) { service_.acquire(); }
    ~ServiceRef() { service_.release(); }
    ServiceRef(const ServiceRef&) = delete;
    ServiceRef& operator=(const ServiceRef&) = delete;

    IAbstractService& get() const { return service_; }

private:
    IAbstractService& service_;
};

class IServiceRegistry {
public:
    /// `options` is 0.
    virtual void registerService(const ServiceRef& service, uint32_t options) = 0;
    /// Does nothing for a service that is not registered.
    virtual void unregisterService(const ServiceRef& service) = 0;

protected:
    ~IServiceRegistry() = default;
};

}  // namespace KX

extern "C" {

/// Null on a system without a registry.
KX::IServiceRegistry* GetServiceRegistry();
}
