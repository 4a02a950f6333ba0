// Parameter traces and the network trace through diagnostics actions.
#include "tests/drive/diagnostics/diagnostics_rig.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

/// Records the cycle counter of both drives.
std::string configuration(const std::string& seconds = "0.02") {
    // The defaults give 0.02 / 0.001 = 20 samples on each of two channels, the figures the storing
    // test looks for in the saved data. A longer tracing time keeps the trace running so that a
    // test can stop it midway.
    return "<Trace><Configuration Type='PARID' Active='true'><Sampling SamplingTime='0.001' TracingTime='" + seconds +
           "'></Sampling><Channels><Channel Traced='True' NcObject='Axis1' ID='1704'/>"
           "<Channel Traced='True' NcObject='Axis2' ID='1704'/></Channels></Configuration></Trace>";
}

class DiagnosticsTraces : public DiagnosticsTest {
protected:
    void SetUp() override { plant.boot({.drives = 2}); }

    int create_with(const std::string& attributes) {
        return ask(6, 0, "<VDG_Motion_CreateParTraceConfig " + attributes + "/>").number();
    }
    int create(const std::string& text, const std::string& name = "cfg", const std::string& file = "a.mtc") {
        // DataAddress is the address of the caller's own characters, so `text` has to live until
        // the request is answered, and DataLen leaves out the terminating zero. Both names go in
        // unescaped, so a single quote in one would end its attribute.
        return create_with("FileName='" + file + "' KxModName='" + name + "' DataLen='" + std::to_string(text.size()) +
                           "' DataAddress='" + hex(text.data()) + "'");
    }
    int load(const std::string& name = "cfg") {
        return ask(7, 0, "<VDG_Motion_LoadParTraceConfig KxModName='" + name + "'/>").number();
    }
    // An ASSERT that fails in here returns from this helper only; the test that called it carries
    // on.
    void prepare(const std::string& text) {
        ASSERT_EQ(create(text), 0);
        ASSERT_EQ(load(), 0);
    }

    // Asking for the status is not a pure read: action 10 also acknowledges the trace errors it
    // lists, so a later request no longer shows them.
    std::string trace_status() { return values_of(document(10), "TraceStatus").at(0); }
    void finish() {
        // Waits until no trace is running, which is when the tests expect the stored module to be
        // there.
        plant.await([&] { return manager().multi_axis_trace.running == nullptr; }, 10s);
    }

    std::string module_text(const std::string& name) {
        const sim::Blob data = plant.modules().section(name);
        // Going through c_str() cuts the text at the first zero byte. For a binary trace module
        // that leaves just the leading mark, and for a configuration the whole text.
        return std::string(data.begin(), data.end()).c_str();
    }
    std::vector<std::string> modules_ending_with(const std::string& suffix) {
        std::vector<std::string> names = plant.modules().names();
        std::erase_if(names, [&](const std::string& name) { return !name.ends_with(suffix); });
        return names;
    }
};

TEST_F(DiagnosticsTraces, ATraceIsConfiguredStartedAndStored) {
    EXPECT_EQ(document(10), R"(<VDG_Motion_ParTraceInfo KxModName="-" TraceStatus="0" TraceError="0">)"
                            R"(</VDG_Motion_ParTraceInfo>)");
    // Nothing has been loaded yet, so there is nothing to start.
    EXPECT_EQ(ask(8).number(), 32744);
    prepare(configuration());
    plant.clock().set_real_time(1'715'947'200s);  // The 17th, at noon.

    EXPECT_EQ(document(8), "");
    // While the trace runs, a second start and a new load are refused with the same number.
    EXPECT_EQ(ask(8).number(), 32746);
    EXPECT_EQ(load(), 32746);
    document(2);
    EXPECT_THAT(document(12), HasSubstr(R"(ParTraceStatus="1" ParTraceKxModName="cfg")"));
    // The application's view of the trace changes along with the one started through diagnostics:
    // status 21 during the run, then 0 with the data point handle cleared.
    const motion::Trace applications = library().trace().value();
    EXPECT_EQ(applications->config.status, krx::NcTraceStatus{21});

    finish();
    EXPECT_THAT(document(10), HasSubstr(R"(KxModName="cfg" TraceStatus="0" TraceError="0")"));
    EXPECT_EQ(applications->config.status, krx::NcTraceStatus{0});
    EXPECT_EQ(applications->config.data_points[0].handle, nullptr);
    // The name is made of day, hour, minute and second: the 17th at 12:00:00 gives 17120000.
    ASSERT_THAT(modules_ending_with("$j"), ElementsAre("17120000$j"));
    const sim::Blob data = plant.modules().section("17120000$j");
    EXPECT_EQ(module_text("17120000$j"), "MTrcBinDat01");
    // The 2 matches the two configured channels, and the lower bound of 20 matches the tracing
    // time divided by the sampling time.
    EXPECT_EQ(krx::load_le<uint16_t>(&data.at(24)), 2);
    EXPECT_GE(krx::load_le<uint32_t>(&data.at(144)), 20U);

    // Index 11 reaches the trace object that diagnostics uses itself; its data object is the
    // module just stored. The next index is refused.
    const auto* own = library().ncalloc(0x8000, 1, 11, 2).as<krx::NcTraceStruct*>();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->header.channel, 1);
    EXPECT_EQ(own->data_object.ident, plant.modules().find("17120000$j")->ident);
    EXPECT_EQ(library().ncalloc(0x8000, 1, 12, 2).result, krx::NcIfResult{10703});
}

TEST_F(DiagnosticsTraces, RepeatedTracesAndFailuresHoldNoMoreMemory) {
    document(2);
    const auto cycle = [&](int second) {
        // Each round needs its own second, because the module name is built from the time. Seconds
        // 0 to 3 give 17120000 to 17120003, hence four modules at the end.
        plant.clock().set_real_time(std::chrono::seconds(1'715'947'200 + second));
        EXPECT_EQ(create(configuration()), 0);
        EXPECT_EQ(load(), 0);
        document(8);
        finish();
        for (const uint32_t action : {10, 12}) document(action);
        EXPECT_EQ(ask(13).number(), 32767);
        EXPECT_EQ(ask(3, 1).number(), 32758);
    };
    // The first round runs before the heap is measured, so that whatever is allocated once and
    // kept does not count as growth.
    cycle(0);
    const size_t blocks = plant.heap().blocks();
    const size_t bytes = plant.heap().bytes();
    for (int second = 1; second <= 3; ++second) cycle(second);
    EXPECT_EQ(modules_ending_with("$j").size(), 4U);
    EXPECT_EQ(plant.heap().blocks(), blocks);
    EXPECT_EQ(plant.heap().bytes(), bytes);
}

TEST_F(DiagnosticsTraces, StopEndsItsOwnTraceAndTheApplications) {
    // Five seconds of tracing are far from over when the stop comes after 100 ms, so the trace
    // ends by the stop and no module is stored.
    prepare(configuration("5"));
    document(8);
    plant.run_for(100ms);
    document(9);
    EXPECT_EQ(ask(9).number(), 32743);  // The first stop is still under way.
    EXPECT_EQ(trace_status(), "3");
    plant.run_for(1s);
    EXPECT_EQ(trace_status(), "0");
    EXPECT_THAT(modules_ending_with("$j"), IsEmpty());

    const motion::Trace applications = library().trace().value();
    // The application's trace borrows the configuration already loaded for diagnostics, then is
    // started through the library instead of action 8. It reports status 2, and a diagnostics
    // start is refused with 32745, not the 32746 used for its own running trace.
    applications->config = library().ncalloc(0x8000, 1, 11, 2).as<krx::NcTraceStruct*>()->config;
    ASSERT_EQ(applications.action(krx::NcSubject{304}, krx::NcAction{260}), krx::NcIfResult::Ok);
    plant.run_for(100ms);
    EXPECT_EQ(trace_status(), "2");
    EXPECT_EQ(ask(8).number(), 32745);
    document(9);
    plant.run_for(1s);
    EXPECT_EQ(trace_status(), "0");
}

TEST_F(DiagnosticsTraces, TraceInfoListsAndAcknowledgesTheErrorsOfStarts) {
    // A configuration without channels passes both create and load; the missing data point is
    // noticed only at the start.
    prepare("<Trace><Configuration Type='PARID' Active='true'><Sampling/><Channels/></Configuration></Trace>");
    for (int start = 0; start < 2; ++start) {
        document(8);
        finish();
    }
    const std::string record = R"(<ErrorRecord ParID="0" Number="32260" Text_ParID="")"
                               R"( Text_Number="Trace: No valid test data point is defined" Text_Info="")"
                               R"( Acknowledged="" Time="" />)";
    // Two failed starts leave two equal records. This request lists both and acknowledges them, so
    // the next one has TraceError 0 and an empty body.
    EXPECT_EQ(document(10), R"(<VDG_Motion_ParTraceInfo KxModName="cfg" TraceStatus="0" TraceError="1">)" + record +
                                record + "</VDG_Motion_ParTraceInfo>");
    EXPECT_THAT(document(10), HasSubstr(R"(TraceError="0"></)"));
}

TEST_F(DiagnosticsTraces, AStoredConfigurationNamesItsFile) {
    // Ten characters is the longest module name accepted. In the file name an existing &amp;amp;
    // stays as it is, while the bare ampersand, the quote and the less-than sign are escaped.
    ASSERT_EQ(create("<?xml version='1.0'?><Trace A='1'>\n</Trace>", "tencharsxy", "a&amp;b&\"<.mtc"), 0);
    const std::string text = module_text("tencharsxy");
    EXPECT_EQ(text,
              "<?xml version='1.0'?><Trace A='1'> <FileDescription Name=\"a&amp;b&amp;&quot;&lt;.mtc\" />\n</Trace>");
    expect_well_formed(text);

    // The description goes right behind the root's start tag. A > or /> inside a quoted value must
    // not be taken for the end of that tag, and a self-closing root is opened up to hold the
    // description.
    const std::pair<const char*, const char*> roots[] = {
        {"<Trace B='a>b' C=\"/>\"></Trace>", "<Trace B='a>b' C=\"/>\"> <FileDescription Name=\"f\" /></Trace>"},
        {"<Trace B='1'/>\n", "<Trace B='1'> <FileDescription Name=\"f\" /></Trace>\n"},
        {"<Trace/>", "<Trace> <FileDescription Name=\"f\" /></Trace>"},
    };
    for (const auto& [given, stored] : roots) {
        ASSERT_EQ(create(given, "roots", "f"), 0) << given;
        EXPECT_EQ(module_text("roots"), stored);
        expect_well_formed(module_text("roots"));
    }

    // A file name of 100 characters is cut to 79, not refused.
    ASSERT_EQ(create("<Trace></Trace>", "cfg", std::string(100, 'n')), 0);
    EXPECT_THAT(values_of(module_text("cfg"), "Name"), ElementsAre(std::string(79, 'n')));
}

TEST_F(DiagnosticsTraces, CreateRefusesWhatItCannotStore) {
    // Each row gets one check further than the row before, so the numbers also fix the order of
    // the checks. The last has a length that must be refused before anything is read from address
    // 4.
    const std::pair<const char*, int> rows[] = {
        {"", 32751},
        {"FileName='f'", 32750},
        {"FileName='f' KxModName='elevenchars'", 32749},
        {"FileName='f' KxModName='cfg'", 32748},
        {"FileName='f' KxModName='cfg' DataLen='0x10'", 32747},
        {"FileName='f' KxModName='cfg' DataLen='0xFFFFFFFF' DataAddress='4'", 32756},
    };
    for (const auto& [attributes, number] : rows) EXPECT_EQ(create_with(attributes), number) << attributes;
    EXPECT_EQ(create("text"), 32418);
    EXPECT_EQ(create("<Other/>"), 32419);
    EXPECT_EQ(create("<Trace "), 32419);
    EXPECT_EQ(create("<Trace A></Trace>"), 32419);
    EXPECT_EQ(create("<Trace></Trace>", "krx10cfg"), 32133);

    // The description adds 33 characters.
    const auto of_length = [](size_t length) { return "<Trace>" + std::string(length - 15, ' ') + "</Trace>"; };
    EXPECT_EQ(create(of_length(10240 - 32)), 32756);
    EXPECT_EQ(plant.modules().find("cfg"), nullptr);
    EXPECT_EQ(create(of_length(10240 - 33)), 0);
    EXPECT_EQ(module_text("cfg").size(), 10240U);
}

TEST_F(DiagnosticsTraces, AFailedLoadKeepsTheLoadedConfiguration) {
    prepare(configuration());
    // This one can be stored but not loaded, since it holds no configuration.
    ASSERT_EQ(create("<Trace></Trace>", "empty"), 0);
    const std::pair<const char*, int> rows[] = {
        {"", 32750}, {"elevenchars", 32749}, {"missing", 32131}, {"krx10cfg", 32133}, {"empty", 32421},
    };
    for (const auto& [name, number] : rows) EXPECT_EQ(load(name), number) << name;

    // The start after five refused loads still traces with cfg, so a load must not give up the old
    // configuration before the new one is accepted.
    document(8);
    finish();
    EXPECT_THAT(document(10), HasSubstr(R"(KxModName="cfg" TraceStatus="0" TraceError="0")"));
    EXPECT_EQ(modules_ending_with("$j").size(), 1U);
}

TEST_F(DiagnosticsTraces, TheNetworkTraceIsSavedUnderADatedName) {
    // 61 seconds after noon is 12:01:01, hence 17120101.
    plant.clock().set_real_time(1'715'947'261s);
    EXPECT_EQ(document(5), "");
    EXPECT_EQ(module_text("17120101$h"), "MTrcBinDat01");

    // With a library now holding that name, saving again at the same time cannot replace it and is
    // refused.
    plant.modules().install_library("17120101$h");
    EXPECT_EQ(ask(5).number(), 32132);
}

}  // namespace
}  // namespace test
