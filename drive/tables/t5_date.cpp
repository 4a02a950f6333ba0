// Packs and unpacks dates.
#include "drive/tables/t5_date.h"

namespace krx {
namespace {

/// A field of the 40-bit word.
struct Field {
    int shift;
    int width;

    [[nodiscard]] constexpr uint64_t mask() const { return (uint64_t{1} << width) - 1; }
    [[nodiscard]] constexpr uint64_t put(unsigned value) const { return (value & mask()) << shift; }
    [[nodiscard]] constexpr uint8_t get(uint64_t word) const { return static_cast<uint8_t>(word >> shift & mask()); }
};

constexpr Field kYear{33, 7};
constexpr Field kMonth{29, 4};
constexpr Field kDay{24, 5};
constexpr Field kHour{19, 5};
constexpr Field kMinute{13, 6};
constexpr Field kSecond{7, 6};
constexpr Field kHundredths{0, 7};

// The year counts from 1900 for as long as that fits. Later years reuse the values below 90, counting from 2000.
constexpr unsigned kOldEpoch = 1900;
constexpr unsigned kNewEpoch = 2000;
constexpr unsigned kFirstOfOldEpoch = 90;

}  // namespace

T5Date nc_pack_date_time_t5(const DateRecord& date) {
    const unsigned epoch = date.year <= kOldEpoch + kYear.mask() ? kOldEpoch : kNewEpoch;
    uint64_t word = kYear.put(date.year - epoch) | kMonth.put(date.month) | kDay.put(date.day) | kHour.put(date.hour) |
                    kMinute.put(date.minute) | kSecond.put(date.second) | kHundredths.put(date.hundredths);
    T5Date packed;
    for (auto byte = packed.rbegin(); byte != packed.rend(); ++byte) {
        *byte = static_cast<uint8_t>(word);
        word >>= 8;
    }
    return packed;
}

DateRecord unpack_date_time_t5(const T5Date& packed) {
    uint64_t word = 0;
    for (const uint8_t byte : packed) word = word << 8 | byte;
    const unsigned year = kYear.get(word);
    return {.year = static_cast<uint16_t>(year + (year >= kFirstOfOldEpoch ? kOldEpoch : kNewEpoch)),
            .month = kMonth.get(word),
            .day = kDay.get(word),
            .hour = kHour.get(word),
            .minute = kMinute.get(word),
            .second = kSecond.get(word),
            .hundredths = kHundredths.get(word)};
}

}  // namespace krx
