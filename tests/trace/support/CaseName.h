// Names the cases of a parameterised test after their rows, so that each row is an entry of its own.
#pragma once

#include <string>

namespace test {

/// For rows whose member `name` is a valid test name.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& row) const {
        return row.param.name;
    }
};

}  // namespace test
