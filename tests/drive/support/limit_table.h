// A table of limits, each row a check of its own, which ctest runs as an entry of its own under the row's name.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace test {

/// A limit met on both sides: just inside it works, just outside it fails where it should.
template <typename... Rig>
struct LimitRow {
    const char* name;
    std::function<void(Rig&...)> check;
};

template <typename... Rig>
void PrintTo(const LimitRow<Rig...>& row, std::ostream* out) {
    *out << row.name;
}

/// Names a case after its row.
struct RowName {
    template <typename Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

}  // namespace test
