// The I/O scheduler behind platform/io_scheduler.h: `service<IoScheduler>()`. Its input images are the networks'.
//
// Subscribers are started as the inputs of a cycle of task class 1 arrive, and asked for their outputs a tenth of that
// cycle before its end.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/io_scheduler.h"
#include "sim/kernel/service.h"

struct SiosCycle {
    std::vector<SiosImage> images;
};

namespace sim {

class IoScheduler {
public:
    /// Cycles in which a subscriber was started, and those that one missed because it was not ready.
    uint32_t started_cycles = 0;
    uint32_t missed_cycles = 0;

    size_t subscription_count() const { return subscribers_.size(); }

    // ---- The platform functions ----

    ImgConsumer* add_consumer(const char* name);
    void activate_consumer(ImgConsumer* consumer, const SiosCycle* cycle);
    int32_t subscribe(const char* consumer, uint32_t kind, const SiosCallbacks& callbacks, SiosSubscription& handle);
    int32_t activate(SiosSubscription handle);
    int32_t unsubscribe(SiosSubscription handle);
    void hold_mutex(bool held);

private:
    struct Consumer {
        std::string name;
        ImgConsumer view{};
    };
    struct Subscriber {
        SiosCallbacks callbacks;
        bool active = false;
        bool started = false;
    };

    void start_cycle();
    void release_outputs();

    std::list<Consumer> consumers_;
    std::map<SiosSubscription, Subscriber> subscribers_;
    SiosSubscription last_handle_ = 0;
    SiosCycle cycle_;
    bool mutex_held_ = false;
    Timer start_timer_{[this] { start_cycle(); }};
    Timer output_timer_{[this] { release_outputs(); }};
};

}  // namespace sim
