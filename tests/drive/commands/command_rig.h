// A booted drive whose axis and virtual axis are commanded as a motion library would, and what the drive receives.
#pragma once

#include <cstring>
#include <ostream>
#include <vector>

#include "tests/drive/support/drive_rig.h"

namespace test {

/// A write as the drive got it.
struct Write {
    uint16_t id;
    std::vector<uint8_t> data = {};

    /// Trailing zeros do not count: the cyclic telegram always has six bytes.
    bool operator==(const Write& other) const { return id == other.id && padded() == other.padded(); }

    std::vector<uint8_t> padded() const {
        std::vector<uint8_t> bytes = data;
        bytes.resize(6);
        return bytes;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Write& write) {
    return out << write.id << " = " << testing::PrintToString(std::vector<int>(write.data.begin(), write.data.end()));
}

/// A write that is expected: of the structure's bytes at `offset`, or else of `value`.
struct Row {
    uint16_t id;
    uint16_t offset;
    uint8_t length = 4;
    uint32_t value = 0;
};

constexpr Row constant(uint16_t id, uint32_t value) {
    return {id, 0, 4, value};
}

class CommandRig : public DriveRig {
public:
    explicit CommandRig(bool is_virtual = false, bool with_plcopen = false) : object(boot(is_virtual, with_plcopen)) {
        // The first command also has the live-sign time sent.
        run(102, 512);
        drive().clear_requests();
    }

    motion::Axis object;

    sim::ServoDrive& drive() { return plant.drive(1); }

    krx::NcIfResult start(uint16_t subject, uint16_t action) const {
        return object.action(krx::NcSubject{subject}, krx::NcAction{action});
    }

    /// Runs until the object has had no command for some cycles.
    void settle() {
        const krx::NcObj& record = *object->header.object;
        do {
            plant.await([&] { return record.command.busy == 0 && record.hprio.busy == 0; }, 5s);
            plant.run_cycles(1, 3);
        } while (record.command.busy != 0 || record.hprio.busy != 0);
    }

    void run(uint16_t subject, uint16_t action) {
        ASSERT_EQ(start(subject, action), krx::NcIfResult::Ok);
        settle();
    }

    void await_request(uint16_t id) {
        plant.await([&] { return !drive().requests_for(id).empty(); }, 5s);
    }

    uint8_t* bytes() const { return reinterpret_cast<uint8_t*>(&*object); }

    /// Makes the fields from `first` to before `last` all different, and none of them zero.
    void fill(size_t first, size_t last) const {
        for (size_t i = first; i < last; ++i) bytes()[i] = static_cast<uint8_t>(6 + i % 113);
    }

    template <typename T>
    void poke(size_t offset, T value) const {
        std::memcpy(bytes() + offset, &value, sizeof(value));
    }

    std::vector<Write> writes() {
        std::vector<Write> result;
        for (const auto& request : drive().requests()) {
            if (request.write) result.push_back({request.id, request.data});
        }
        return result;
    }

    std::vector<Write> expected(const std::vector<Row>& rows) const {
        std::vector<Write> result;
        for (const Row& row : rows) {
            const uint8_t* source = row.offset != 0 ? bytes() + row.offset : krx::bytes_of(row.value).data();
            result.push_back({row.id, {source, source + row.length}});
        }
        return result;
    }

private:
    motion::Axis boot(bool is_virtual, bool with_plcopen) {
        if (with_plcopen) plant.install({.name = "krx10_mc"});
        plant.boot({.drives = 1, .virtual_axes = true});
        return is_virtual ? use_virtual_axis(1) : use_axis(1);
    }
};

}  // namespace test
