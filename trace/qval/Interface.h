// The entries through which the service registry knows the component objects.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/component_objects.h"

namespace KX {

/// Belongs to QvalWrapperList, whatever the references to it.
class QvalIfWrapper final : public QvalRegistryEntry {
public:
    explicit QvalIfWrapper(qval_instance_base_t& object);
    /// Leaves the registry.
    ~QvalIfWrapper() override;

    int32_t acquire() override { return 1; }
    int32_t release() override { return 1; }
    uint32_t getClassification() const override { return QVAL_SERVICE_INTERFACE.classification; }
    const char* getInstanceName() const override { return name_.data(); }
    bool hasInterface(const IfIdentifierType& identifier) const override {
        return identifier == QVAL_SERVICE_INTERFACE;
    }

private:
    std::array<char, sizeof "Qval@0x12345678"> name_{};
};

}  // namespace KX

using QvalWrappers = std::vector<std::unique_ptr<KX::QvalIfWrapper>>;

/// In the order of registration. Filled by the background task, and emptied when that is gone.
extern QvalWrappers QvalWrapperList;
