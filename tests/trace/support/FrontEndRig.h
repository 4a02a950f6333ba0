// The real trace recorder on a stand-in controller, used as a front end would use it.
#pragma once

#include <ostream>

#include "sim/peers/front_end.h"
#include "sim/services/config_database.h"
#include "tests/trace/support/TraceRig.h"

namespace sim {
void PrintTo(const Value& value, std::ostream* out);
void PrintTo(const ConfigMember& member, std::ostream* out);
}  // namespace sim

namespace test {

class FrontEndRig : public TraceRig {
public:
    /// The element in which "NewTraceConfig" is stored.
    static constexpr const char* OwnElement = "voskQuarvel/TraceCfg/NewTraceConfig";

    using TraceRig::TraceRig;

    /// Loads the library and waits until it has registered its objects.
    void start();

    static sim::ComponentObject config() { return sim::ComponentObject::find("NewTraceConfig").value(); }
    static sim::ComponentObject recorded() { return sim::ComponentObject::find("NewTraceRecord").value(); }
    sim::ConfigDatabase& database() { return controller.service<sim::ConfigDatabase>(); }

    // "NewTraceConfig". Methods run in a task of their own.

    static sim::Value get(const std::string& property) { return config().get(property); }
    static Code set(const std::string& property, const sim::Value& value) { return config().set(property, value); }
    Code invoke(const std::string& method, const std::vector<sim::Value>& inputs = {});

    /// Up to the last slot that is not empty.
    static std::vector<std::string> dataPoints();

    /// Polls "TraceStatus"; a failure unless it comes to show this state.
    void awaitStatus(QvTraceRecorderStateEnum state);

    /// Adds the data points, records them for this many seconds from a forced start, and waits for the data.
    void recordNow(const std::vector<std::string>& names, float seconds);
};

/// Starts the library before each test, and unloads it afterwards with the checks of TraceRig::unload.
class FrontEndTest : public testing::Test, public FrontEndRig {
protected:
    void SetUp() override { start(); }
    void TearDown() override {
        if (!HasFatalFailure()) unload();
    }
};

}  // namespace test
