// Makes a drive misbehave towards requests for one parameter.
#pragma once

#include <functional>
#include <limits>
#include <optional>

#include "sim/peers/wire.h"

namespace sim {

/// Which of the coming requests for the parameter a fault hits. A repeated telegram counts again.
struct When {
    uint32_t skip = 0;
    uint32_t times = 1;
    std::optional<uint8_t> channel{};
};
inline constexpr When kAlways{.times = std::numeric_limits<uint32_t>::max()};

/// In place of a parameter ID: every request.
inline constexpr uint16_t kAnyParameter = 0;

class TelegramFaults {
public:
    /// Gets the answer's telegram as it will be on the wire. An acyclic one may change its length.
    using Corruption = std::function<void(wire::Bytes& telegram)>;

    struct Effect {
        bool drop_request = false;
        bool drop_answer = false;
        uint32_t delay_cycles = 0;
        std::optional<wire::Answer> answer{};
        Corruption corruption{};
    };

    /// The request is lost on its way, so the drive neither logs nor serves it.
    void drop(uint16_t id, When when = {}) { add(id, when, {.drop_request = true}); }
    /// The request is served, and its answer is lost.
    void drop_answer(uint16_t id, When when = {}) { add(id, when, {.drop_answer = true}); }
    /// The answer, and with it those behind it, comes this much later.
    void delay(uint16_t id, uint32_t cycles, When when = {}) { add(id, when, {.delay_cycles = cycles}); }
    /// The request is not served, and gets an error answer.
    void refuse(uint16_t id, uint16_t error, uint32_t info = 0, When when = {}) {
        add(id, when, {.answer = wire::refusal(error, info)});
    }
    /// The request is not served, and gets these data.
    void answer_with(uint16_t id, wire::Bytes data, When when = {}) {
        add(id, when, {.answer = wire::Answer{.data = std::move(data)}});
    }
    void corrupt(uint16_t id, Corruption corruption, When when = {}) {
        add(id, when, {.corruption = std::move(corruption)});
    }
    void clear() { rules_.clear(); }

    // How many requests a fault has kept from the drive so far, and how many answers from the controller, so that a
    // test can tell what the network did to a job.
    uint64_t dropped_requests() const { return dropped_requests_; }
    uint64_t dropped_answers() const { return dropped_answers_; }

    /// The effect of the first fault that is due for this request, which uses it up.
    Effect take(const wire::Request& request) {
        for (Rule& rule : rules_) {
            When& when = rule.when;
            if (rule.id != kAnyParameter && rule.id != request.id) continue;
            if (when.times == 0 || when.channel.value_or(request.channel) != request.channel) continue;
            if (when.skip == 0) {
                --when.times;
                if (rule.effect.drop_request) ++dropped_requests_;
                if (rule.effect.drop_answer) ++dropped_answers_;
                return rule.effect;
            }
            --when.skip;
        }
        return {};
    }

private:
    struct Rule {
        uint16_t id;
        When when;
        Effect effect;
    };

    void add(uint16_t id, When when, Effect effect) { rules_.push_back({id, when, std::move(effect)}); }

    std::vector<Rule> rules_;
    uint64_t dropped_requests_ = 0;
    uint64_t dropped_answers_ = 0;
};

}  // namespace sim
