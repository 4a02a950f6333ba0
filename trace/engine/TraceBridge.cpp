// Attaching another module's bridge to trace objects.
#include <atomic>
#include <utility>

#include "trace/engine/TraceConfig.h"

namespace {

constexpr int32_t BridgeApiVersion = 201801;

std::atomic<ITraceBridge::Factory> pfnBridgeFactory;

}  // namespace

void _im_RegisterQvTraceBridge(ITraceBridge::Factory factory) {
    pfnBridgeFactory = factory;
}

ITraceBridge* ITraceBridge::Connector::tryCreateTraceBridge() {
    const Factory factory = pfnBridgeFactory;
    return factory != nullptr ? factory(*this) : nullptr;
}

void ITraceBridge::Connector::FreeTraceBridge(ITraceBridge*& bridge) {
    if (ITraceBridge* const released = std::exchange(bridge, nullptr)) released->release();
}

int32_t TraceConfig::getApiVersion() const {
    return BridgeApiVersion;
}
