// What other modules add: dynamic data points and the bridge.
#include <cstring>

#include "tests/trace/support/TraceRig.h"

namespace test {
namespace {

using testing::ElementsAre;

class DynamicDataPoints : public TraceTest {
protected:
    using Library = __qvtrace_dyndp_lib;

    Code addLibrary(Library** out, const char* name) {
        return code(QVTRACE_EXPORT(*this, _im_RegisterDDpTraceLibrary)(out, name));
    }
    Library* library(const char* name) {
        Library* lib = nullptr;
        EXPECT_EQ(addLibrary(&lib, name), 0U);
        return lib;
    }
    Code add(Library* lib, const char* name, IEC_TYPE type, const void* address) {
        return code(QVTRACE_EXPORT(*this, _im_RegisterDDpTraceVariable)(lib, name, type, address));
    }
    Code remove(Library* lib, const char* name) {
        return code(QVTRACE_EXPORT(*this, _im_UnregisterDDpTraceVariable)(lib, name));
    }
    Code remove(Library* lib) { return code(QVTRACE_EXPORT(*this, _im_UnregisterDDpTraceLibrary)(lib)); }

    int32_t first_ = 11;
    int32_t second_ = 22;
};

TEST_F(DynamicDataPoints, LibrariesHaveUniqueNames) {
    Library* lib = library("Axis");
    Library* other = lib;
    EXPECT_EQ(addLibrary(&other, "AXIS"), 0x81600004U);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(addLibrary(&other, "1st"), 0x81600002U);
    EXPECT_EQ(addLibrary(&other, nullptr), 0x81600002U);
    EXPECT_EQ(addLibrary(nullptr, "Fine"), 0x81600002U);

    ASSERT_EQ(add(lib, "*DDP:Speed", 4, &first_), 0U);
    EXPECT_EQ(remove(lib), 0U);
    EXPECT_EQ(remove(lib), 0x81600005U);
    EXPECT_EQ(add(lib, "*DDP:Speed", 4, &first_), 0x81600005U);
    EXPECT_EQ(remove(lib, "*DDP:Speed"), 0x81600005U);
    EXPECT_EQ(addDataPoint(create(), "*DDP:Speed"), 0x81600012U);
    library("AXIS");
}

TEST_F(DynamicDataPoints, ANameBelongsToOneRegistration) {
    Library* const own = library("Own");
    Library* const foreign = library("Foreign");
    const struct {
        Library* lib;
        const char* name;
        IEC_TYPE type;
        const void* address;
        Code status;
    } cases[] = {
        {own, "*DDP:Speed", 4, &first_, 0},
        {own, "*DDP:Speed", 4, &first_, 0x41600014},
        {own, "*DDP:Speed", 7, &first_, 0x81600004},
        {own, "*DDP:Speed", 4, &second_, 0x81600004},
        {foreign, "*DDP:Speed", 4, &first_, 0x81600004},
        {foreign, "*DDp:Speed", 4, &first_, 0},
        {own, "*Trk:a", 4, &first_, 0},
        {own, "*DdP:a", 4, &first_, 0x81600002},
        {own, "*tRK:a", 4, &first_, 0x81600002},
        {own, "*DDP:1", 4, &first_, 0x81600002},
        {own, "*DDP:", 4, &first_, 0x81600002},
        {own, nullptr, 4, &first_, 0x81600002},
        {own, "*DDP:b", 4, nullptr, 0x81600002},
        {own, "*DDP:b", 9, &first_, 0x81600015},
        {own, "*DDP:b", 24, &first_, 0x81600015},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(add(each.lib, each.name, each.type, each.address), each.status) << "case " << &each - cases;
    }
    EXPECT_THAT(loggedTexts(0x81600015), ElementsAre("IEC-type #9 isn't supported", "IEC-type #24 isn't supported"));

    EXPECT_EQ(remove(foreign, "*DDP:Speed"), 0x81600004U);
    EXPECT_EQ(remove(own, "Speed"), 0x81600002U);
    EXPECT_EQ(remove(own, "*DDP:Speed"), 0U);
    EXPECT_EQ(remove(own, "*DDP:Speed"), 0x81600017U);
}

/// The milliseconds since the start, but no value in every third.
bool patchyClock(const char* name, IEC_TYPE type, void* buffer) {
    EXPECT_STREQ(name, "*TRK:Clock");
    EXPECT_EQ(type, 3);
    const int64_t now = sim::now() / 1ms | 0x7700'0000;  // The bytes beyond an INT must not be recorded.
    std::memcpy(buffer, &now, sizeof now);
    return static_cast<int16_t>(now) % 3 != 0;
}

TEST_F(DynamicDataPoints, RunningOutOfMemoryEndsARegistrationWithAStatus) {
    // Every allocation of registering a library and a variable is failed in turn, until the call no longer needs one.
    const std::string libraryName = "Lib" + std::string(40, 'x');
    const std::string variableName = "*DDP:" + std::string(40, 'x');
    Library* lib = nullptr;
    const std::function<Code()> calls[] = {
        [&] { return addLibrary(&lib, libraryName.c_str()); },
        [&] { return add(lib, variableName.c_str(), 4, &first_); },
    };
    for (const auto& call : calls) {
        bool failed = true;
        for (uint32_t nth = 1; failed; ++nth) {
            const size_t injected = controller.faults().injected().size();
            controller.faults().fail("tlsf_malloc", nth);
            const Code status = call();
            failed = controller.faults().injected().size() > injected;
            controller.faults().clear();
            EXPECT_EQ(status, failed ? 0xC1600001U : 0U) << "allocation " << nth;
        }
    }
    EXPECT_EQ(addDataPoint(create(), variableName.c_str()), 0U);
}

TEST_F(DynamicDataPoints, AreRecordedAndTriggerWhileTheyHaveAValue) {
    Library* const lib = library("Lib");
    ASSERT_EQ(add(lib, "*DDP:Level", 4, &first_), 0U);
    ASSERT_EQ(QVTRACE_EXPORT(*this, _im_RegisterDDpValueGetter)(lib, "*TRK:Clock", 3, patchyClock), 0);
    const uint32_t trace = configure({"*TRK:Clock", "*DDP:Level"}, 0.004F);
    ASSERT_EQ(addTrigger(trace, "*TRK:Clock", 40, 98), 0U);

    // Naming a variable again picks up where it lies now.
    ASSERT_EQ(remove(lib, "*DDP:Level"), 0U);
    ASSERT_EQ(add(lib, "*DDP:Level", 4, &second_), 0U);
    ASSERT_EQ(addDataPoint(trace, "*DDP:Level"), 0x41600014U);

    await(activate(trace), DATA_AVAILABLE);
    const std::vector<Record> records = readAll(trace);
    EXPECT_THAT(column(records, 0), ElementsAre(0, 100, 101, 0, 103, 104));
    EXPECT_THAT(column(records, 1), testing::Each(22));
}

/// Notes every call, and vetoes the one that begins with `veto`.
struct Spy final : ITraceBridge {
    static inline Spy* instance = nullptr;
    static ITraceBridge* Attach(Connector& connector) {
        instance->connector = &connector;
        return instance;
    }

    int32_t note(const std::string& call) {
        calls.push_back(call);
        return !veto.empty() && call.starts_with(veto) ? -77 : 1;
    }

    int32_t release() override { return note("release"); }
    int32_t onStateChanged(int32_t state, int32_t reported) override {
        const int flags = connector->_isActivated() * 1000 + connector->_wasTraceStarted() * 100 +
                          connector->_isTraceFinished() * 10 + connector->_hasTraceData();
        EXPECT_EQ(connector->_getState(), state);
        return note("state " + std::to_string(state) + " " + std::to_string(reported) + " " + std::to_string(flags));
    }
    int32_t onSetConfigParam(QvTraceConfigParamEnum id, float) override { return note("set " + std::to_string(id)); }
    int32_t onActivate() override { return note("activate"); }
    int32_t onAddDataPoint(const char* name) override { return note(std::string("add ") + name); }
    int32_t onRemoveDataPoint(const char* name) override { return note(std::string("remove ") + name); }
    int32_t onAddStartTrigger(const char* name, Trace::Trigger* trigger) override {
        trigger->threshold += 100;
        return note(std::string("trigger ") + name);
    }
    int32_t onRemoveStartTrigger(const char* name, const Trace::Trigger&) override {
        return note(std::string("untrigger ") + name);
    }

    Connector* connector = nullptr;
    std::vector<std::string> calls;
    std::string veto;
};

class Bridge : public TraceTest {
protected:
    void SetUp() override {
        load();
        Spy::instance = &spy;
        QVTRACE_EXPORT(*this, _im_RegisterQvTraceBridge)(Spy::Attach);
        counter("count");
    }

    Spy& spy = keep(Spy{});
};

TEST_F(Bridge, FollowsAWholeRecordingAndMayChangeATrigger) {
    const uint32_t trace = configure({"count"}, 0.002F);
    EXPECT_EQ(spy.connector->getApiVersion(), 201801);
    ASSERT_EQ(addTrigger(trace, "count", 20, 5), 0U);
    QvTraceRecorderType& recorder = activate(trace);
    await(recorder, DATA_AVAILABLE);
    EXPECT_THAT(column(readAll(trace)), ElementsAre(104, 105, 106, 107));
    dispose(trace);
    disable(recorder);

    EXPECT_THAT(spy.calls, ElementsAre("add count", "state 3 3 0", "set 2", "set 3", "trigger count", "activate",
                                       "state 10 10 0", "state 11 11 0", "state 20 20 0", "state 21 21 1100",
                                       "state 22 22 1110", "state 23 23 1111", "release"));
}

TEST_F(Bridge, AVetoBecomesTheStatusAndChangesNothing) {
    variable<int32_t>("secret");
    const uint32_t trace = configure({"count"}, 0.002F);
    const Code vetoed = code(-77);
    spy.veto = "add";
    EXPECT_EQ(addDataPoint(trace, "secret"), vetoed);
    spy.veto = "trigger";
    EXPECT_EQ(addTrigger(trace, "secret", 50, 0), vetoed);
    spy.veto = "set 3";
    EXPECT_EQ(setTiming(trace, 1, 0), vetoed);
    EXPECT_EQ(setParameter(trace, 3, 1), vetoed);
    spy.veto = "activate";
    EXPECT_EQ(code(activate(trace).StatusID), vetoed);

    spy.veto.clear();
    record(trace);
    const std::vector<Record> records = readAll(trace);
    EXPECT_THAT(millisecondsOf(records), ElementsAre(-1, 0, 1, 2));
    EXPECT_THAT(records[0].names, ElementsAre("count"));
}

}  // namespace
}  // namespace test
