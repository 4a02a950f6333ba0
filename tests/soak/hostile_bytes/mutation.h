// Damages a sound input in ways that a case number decides: bits flipped, bytes and words set to their limits, the
// whole cut short, lengthened, or with parts moved, copied or dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "sim/services/module_builder.h"

namespace test {

/// What the damage may look like. A text also gets the characters that its parsers care about.
enum class Form : uint8_t { Binary, Text };

/// The same salt and number give the same damage on every host.
class Mutator {
public:
    Mutator(std::string_view salt, uint32_t number);

    /// A number from 0 to `bound` - 1; 0 for a bound of 0.
    uint32_t below(uint32_t bound);
    bool chance(uint32_t one_in) { return below(one_in) == 0; }

    /// One to four changes of any kind.
    void mutate(sim::Blob& bytes, Form form);
    /// The same without a change of the length, for bytes that are held in place.
    void mutate_in_place(std::span<uint8_t> bytes);

private:
    uint32_t place(size_t size);
    void overwrite(std::span<uint8_t> bytes);
    void reshape(sim::Blob& bytes, Form form);

    uint64_t state_;
};

/// The inputs of one case: hostile ones from a mutator, or, without one, the sound samples untouched.
class Inputs {
public:
    explicit Inputs(std::optional<Mutator> mutator = {}) : mutator_(mutator) {}

    bool hostile() const { return mutator_.has_value(); }

    /// Takes one input, which the mutator damages.
    void change(sim::Blob& bytes, Form form = Form::Binary);
    void change_in_place(std::span<uint8_t> bytes);
    std::string change(const std::string& text);
    /// The last input is not fed after all.
    void withdraw() { --count_; }

    /// Decisions of the case besides the damage; 0 for the sound samples.
    uint32_t below(uint32_t bound) { return mutator_ ? mutator_->below(bound) : 0; }

    /// Notes whether the module took what it was fed as a sound sample, or refused it.
    void judge(bool taken) {
        ++judged_;
        if (!taken) ++refused_;
    }

    uint32_t count() const { return count_; }
    uint32_t judged() const { return judged_; }
    uint32_t refused() const { return refused_; }

private:
    std::optional<Mutator> mutator_;
    uint32_t count_ = 0;
    uint32_t judged_ = 0;
    uint32_t refused_ = 0;
};

/// A module image built from `design`, with one of its sections, its information record or, after it is sealed, the
/// image itself damaged. The image stays a module that the controller can hold.
sim::Blob module_image(Inputs& inputs, sim::NcModuleDesign design, Form form = Form::Binary);

}  // namespace test
