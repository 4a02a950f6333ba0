// Calls the I/O scheduler's subscribers around each cycle of task class 1.
#include "sim/peers/io_scheduler.h"

#include <algorithm>
#include <utility>

#include "sim/kernel/config.h"
#include "sim/peers/powerlink_driver.h"

namespace sim {

ImgConsumer* IoScheduler::add_consumer(const char* name) {
    return &consumers_.emplace_back(Consumer{name}).view;
}

void IoScheduler::activate_consumer(ImgConsumer* consumer, const SiosCycle* cycle) {
    const bool known = std::ranges::any_of(consumers_, [&](const Consumer& each) { return &each.view == consumer; });
    if (!known || cycle != &cycle_) trap("imgConsumerAct: not a consumer, or not the scheduler's cycle");
    *consumer = {static_cast<uint32_t>(cycle_.images.size()), cycle_.images.data()};
}

int32_t IoScheduler::subscribe(const char* consumer, uint32_t kind, const SiosCallbacks& callbacks,
                               SiosSubscription& handle) {
    const bool complete =
        callbacks.start != nullptr && callbacks.ready != nullptr && callbacks.release_outputs != nullptr;
    const bool known = std::ranges::find(consumers_, consumer, &Consumer::name) != consumers_.end();
    if (!complete || !known || kind != SIOS_NOTIFY_INPUTS_AND_OUTPUTS) return SIOS_E_BAD_ARGUMENT;
    handle = ++last_handle_;
    subscribers_[handle] = {callbacks};
    return SIOS_OK;
}

int32_t IoScheduler::activate(SiosSubscription handle) {
    if (!subscribers_.contains(handle)) return SIOS_E_BAD_HANDLE;
    subscribers_[handle].active = true;
    if (start_timer_.armed()) return SIOS_OK;

    const PowerlinkDriver& driver = service<PowerlinkDriver>();
    for (size_t index = 0; index < driver.network_count(); ++index) {
        const auto image = driver.network(index).input_image();
        cycle_.images.push_back({image.data(), static_cast<uint32_t>(image.size())});
    }
    const Duration cycle = config().task_classes.front().cycle;
    start_timer_.start_every(cycle, cycle - kInputLead);
    output_timer_.start_every(cycle, cycle - cycle / 10);
    return SIOS_OK;
}

int32_t IoScheduler::unsubscribe(SiosSubscription handle) {
    return subscribers_.erase(handle) != 0 ? SIOS_OK : SIOS_E_BAD_HANDLE;
}

void IoScheduler::hold_mutex(bool held) {
    if (std::exchange(mutex_held_, held) == held) trap("the data-type mutex is taken twice, or released unheld");
}

void IoScheduler::start_cycle() {
    for (auto& [handle, subscriber] : subscribers_) {
        if (!subscriber.active) continue;
        const SiosCallbacks& callbacks = subscriber.callbacks;
        subscriber.started =
            callbacks.ready(callbacks.argument) != 0 && callbacks.start(callbacks.argument, &cycle_) != 0;
        ++(subscriber.started ? started_cycles : missed_cycles);
    }
}

void IoScheduler::release_outputs() {
    for (auto& [handle, subscriber] : subscribers_) {
        if (std::exchange(subscriber.started, false))
            subscriber.callbacks.release_outputs(subscriber.callbacks.argument);
    }
}

}  // namespace sim

using sim::IoScheduler;
using sim::service;

ImgConsumer* imgConsumerAlloc(const char* name) {
    if (sim::call_fails(__func__) || name == nullptr) return nullptr;
    return service<IoScheduler>().add_consumer(name);
}

void imgConsumerAct(ImgConsumer* consumer, const SiosCycle* cycle) {
    sim::platform_call(__func__);
    service<IoScheduler>().activate_consumer(consumer, cycle);
}

int32_t siosSubscribeNotification(const char* consumer, uint32_t kind, const SiosCallbacks* callbacks,
                                  SiosSubscription* subscription) {
    if (sim::call_fails(__func__)) return SIOS_E_NO_RESOURCES;
    if (consumer == nullptr || callbacks == nullptr || subscription == nullptr) return SIOS_E_BAD_ARGUMENT;
    return service<IoScheduler>().subscribe(consumer, kind, *callbacks, *subscription);
}

int32_t siosActivateNotification(SiosSubscription subscription) {
    if (sim::call_fails(__func__)) return SIOS_E_NO_RESOURCES;
    return service<IoScheduler>().activate(subscription);
}

int32_t siosUnsubscribeNotification(SiosSubscription subscription) {
    sim::platform_call(__func__);
    return service<IoScheduler>().unsubscribe(subscription);
}

int32_t siosCheckCycleTimeOn() {
    sim::platform_call(__func__);
    return 1;
}

void siosTakeDataTypeMutex() {
    sim::platform_call(__func__);
    service<IoScheduler>().hold_mutex(true);
}

void siosReleaseDataTypeMutex() {
    sim::platform_call(__func__);
    service<IoScheduler>().hold_mutex(false);
}
