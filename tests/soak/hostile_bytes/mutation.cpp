/*
 * Damages byte blobs, texts and module images by pseudo-random choices drawn from one 64-bit
 * state. Each draw advances that state, so the order of the draws is part of the result: an extra
 * or moved draw changes the damage that follows it. Changes come in two kinds, overwriting at a
 * fixed length and reshaping, which may alter the length. Inputs counts what it passes on and
 * leaves the bytes alone when it holds no mutator, and module_image picks which layer of a module
 * is hit.
 */
#include "tests/soak/hostile_bytes/mutation.h"

#include <algorithm>
#include <array>
#include <utility>

namespace test {
namespace {

/// Many formats keep their lengths and counts in the first bytes.
constexpr size_t kHeadSize = 64;
constexpr uint32_t kLongestExtension = 4096;

// The ends of the unsigned and signed byte ranges, and the neighbours of zero and of the highest
// byte.
constexpr std::array<uint8_t, 6> kLimitBytes{0x00, 0xFF, 0x7F, 0x80, 0x01, 0xFE};

/// What the parsers of text look for, and numbers that do not fit where they go.
constexpr std::array<std::string_view, 22> kTokens{
    "<",    ">", "/>", "</", "\"", "'",    "=",           "&",   "&#x;",       " ", std::string_view("\0", 1),
    "<!--", "-", "0x", "-1", "+",  "1e39", "99999999999", "nan", "4294967296", ",", "\n"};

uint64_t hash_of(std::string_view salt) {
    uint64_t hash = 0xCBF2'9CE4'8422'2325;  // FNV-1a
    // The cast keeps bytes from 0x80 up the same whether char is signed or not.
    for (const char c : salt) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100'0000'01B3;
    return hash;
}

}  // namespace

// The shifted number fills bits 17 to 48 without loss, so two numbers under one salt never start
// from the same state.
Mutator::Mutator(std::string_view salt, uint32_t number) : state_(hash_of(salt) ^ (uint64_t{number} << 17)) {}

uint32_t Mutator::below(uint32_t bound) {
    // splitmix64, whose sequence is the same on every host.
    uint64_t z = (state_ += 0x9E37'79B9'7F4A'7C15);
    z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9;
    z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EB;
    z ^= z >> 31;
    // A bound of 0 still uses up a draw; the test only avoids the division by zero.
    return bound == 0 ? 0 : static_cast<uint32_t>(z % bound);
}

// Half of the draws fall in the first 64 bytes, or in all of them if there are fewer. The result
// is a valid index only if size is above 0, which callers check first.
uint32_t Mutator::place(size_t size) {
    const auto whole = static_cast<uint32_t>(size);
    return chance(2) ? below(std::min<uint32_t>(whole, kHeadSize)) : below(whole);
}

void Mutator::overwrite(std::span<uint8_t> bytes) {
    if (bytes.empty()) return;
    const uint32_t at = place(bytes.size());
    switch (below(5)) {
        case 0: bytes[at] ^= static_cast<uint8_t>(1U << below(8)); break;
        case 1: bytes[at] = kLimitBytes[below(kLimitBytes.size())]; break;
        case 2: bytes[at] = static_cast<uint8_t>(below(256)); break;
        case 3: {
            // A word at a limit, or near the length of the whole, in either byte order.
            const auto size = static_cast<uint32_t>(bytes.size());
            // The eighth value is the size less one, the size itself or one more, as below(3)
            // gives 2, 1 or 0.
            const std::array<uint32_t, 9> values{
                0, 1, 0x7FFF, 0x8000, 0xFFFF, 0x7FFF'FFFF, 0xFFFF'FFFF, size + 1 - below(3), 0x8000'0000};
            const uint32_t value = values[below(values.size())];
            const uint32_t width = chance(2) ? 2 : 4;
            const bool big_endian = chance(2);
            // Near the end the word is cut off rather than written past the last byte.
            for (uint32_t i = 0; i < width && at + i < bytes.size(); ++i) {
                // The value 0x8000 at width 2 goes out as 80 00 in big-endian order, with shifts 8
                // and 0, and as 00 80 otherwise. Width 2 drops the upper half of a longer value.
                const uint32_t shift = 8 * (big_endian ? width - 1 - i : i);
                bytes[at + i] = static_cast<uint8_t>(value >> shift);
            }
            break;
        }
        default: {
            // Two stretches trade places.
            const uint32_t length = 1 + below(std::min<uint32_t>(16, static_cast<uint32_t>(bytes.size())));
            const uint32_t first = below(static_cast<uint32_t>(bytes.size()) - length + 1);
            const uint32_t second = below(static_cast<uint32_t>(bytes.size()) - length + 1);
            // swap_ranges needs ranges that do not overlap. With length 4, first 2 and second 5,
            // byte 5 belongs to both, so bytes 2 to 5 are reversed instead.
            if (first + length <= second || second + length <= first) {
                std::swap_ranges(bytes.begin() + first, bytes.begin() + first + length, bytes.begin() + second);
            } else {
                std::reverse(bytes.begin() + first, bytes.begin() + first + length);
            }
        }
    }
}

void Mutator::reshape(sim::Blob& bytes, Form form) {
    const auto size = static_cast<uint32_t>(bytes.size());
    switch (below(form == Form::Text ? 5 : 4)) {
        // The new length runs from 0 to the old one, so the blob may end up empty or unchanged.
        case 0: bytes.resize(below(size + 1)); break;
        case 1: {
            // Longer by a little or by a lot, with zeros, ones, noise or its own end again.
            const uint32_t added = chance(4) ? 1 + below(kLongestExtension) : 1 + below(64);
            const uint32_t fill = below(4);
            for (uint32_t i = 0; i < added; ++i) {
                uint8_t byte = 0;
                if (fill == 1) byte = 0xFF;
                if (fill == 2) byte = static_cast<uint8_t>(below(256));
                // Walks backwards from the old end and starts over: a b c is followed by c b a c b
                // a. Using the old size keeps the added bytes out of the source.
                if (fill == 3 && size > 0) byte = bytes[size - 1 - i % size];
                bytes.push_back(byte);
            }
            break;
        }
        case 2: {
            if (size == 0) break;
            const uint32_t from = place(size);
            const uint32_t length = 1 + below(std::min<uint32_t>(size - from, 256));
            // A copy of its own, since the inserts below shift the bytes and may move their
            // storage.
            const sim::Blob copy(bytes.begin() + from, bytes.begin() + from + length);
            const uint32_t to = below(size + 1);
            // One time in four the stretch goes in up to 40 times, which adds at most 40 * 256 =
            // 10240 bytes.
            for (uint32_t times = chance(4) ? 1 + below(40) : 1; times > 0; --times) {
                bytes.insert(bytes.begin() + to, copy.begin(), copy.end());
            }
            break;
        }
        case 3: {
            if (size == 0) break;
            const uint32_t from = place(size);
            bytes.erase(bytes.begin() + from, bytes.begin() + from + 1 + below(std::min<uint32_t>(size - from, 64)));
            break;
        }
        default: {
            // Only Form::Text draws a 4 and gets here.
            std::string_view token = kTokens[below(kTokens.size())];
            const std::string run(1 + below(300), "A9<'\""[below(5)]);
            // The token is a view, so the run it may point to has to live until the insert.
            if (chance(6)) token = run;
            bytes.insert(bytes.begin() + below(size + 1), token.begin(), token.end());
        }
    }
}

// Each change works on the result of the one before; about one in three reshapes. On a blob that
// has become empty, overwriting does nothing.
void Mutator::mutate(sim::Blob& bytes, Form form) {
    for (uint32_t changes = 1 + below(4); changes > 0; --changes) {
        if (chance(3)) {
            reshape(bytes, form);
        } else {
            overwrite(bytes);
        }
    }
}

void Mutator::mutate_in_place(std::span<uint8_t> bytes) {
    for (uint32_t changes = 1 + below(4); changes > 0; --changes) overwrite(bytes);
}

void Inputs::change(sim::Blob& bytes, Form form) {
    // Counted without a mutator too, so sound samples add to the count like damaged ones.
    ++count_;
    if (mutator_) mutator_->mutate(bytes, form);
}

void Inputs::change_in_place(std::span<uint8_t> bytes) {
    ++count_;
    if (mutator_) mutator_->mutate_in_place(bytes);
}

std::string Inputs::change(const std::string& text) {
    sim::Blob bytes = sim::blob_of(text);
    change(bytes, Form::Text);
    return {bytes.begin(), bytes.end()};
}

sim::Blob module_image(Inputs& inputs, sim::NcModuleDesign design, Form form) {
    // The pointers lead into this function's own copy of the design, so the caller's stays as it
    // was.
    std::vector<sim::Blob*> parts{&design.data};
    if (!design.section1.empty()) parts.push_back(&design.section1);
    for (sim::Blob& section : design.further_sections) parts.push_back(&section);

    // With three parts the draw is 0 to 4: 0 to 2 pick a part, 3 the information record and 4 the
    // built image. Without a mutator it is 0, which builds the module from untouched data.
    const uint32_t choice = inputs.below(static_cast<uint32_t>(parts.size()) + 2);
    if (choice < parts.size()) {
        inputs.change(*parts[choice], choice == 0 ? form : Form::Binary);
        return sim::build_nc_module(design);
    }
    if (choice == parts.size()) {
        inputs.change_in_place(design.info);
        return sim::build_nc_module(design);
    }
    // The header and the section table too. A controller holds no module whose table is unsound, so such damage
    // falls back on the data.
    sim::Blob image = sim::build_nc_module(design);
    sim::Blob damaged = image;
    inputs.change_in_place(damaged);
    if (sim::is_valid_module(damaged)) {
        // Half of the damaged images that are still valid are sealed again after the damage.
        if (inputs.below(2) == 0) (void)sim::seal_module(damaged);
        return damaged;
    }
    // Takes back the count of the rejected image, so that with the change of the data the call
    // still counts one input.
    inputs.withdraw();
    inputs.change(design.data, form);
    return sim::build_nc_module(design);
}

}  // namespace test
