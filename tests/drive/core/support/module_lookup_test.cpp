// Finding modules gives the same answers through both module interfaces.
#include "drive/core/support/module_lookup.h"

#include <gmock/gmock.h>

#include "sim/kernel/controller.h"
#include "sim/services/module_store.h"

namespace krx {
namespace {

using testing::ElementsAre;

// Runs each test twice, with the parameter true for the old module interface and false for the new
// one. Expectations that differ between the two are written in terms of GetParam().
class ModuleInterface : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // With one interface on offer, InitYtFunct() has no choice, and the next check proves that
        // it took the intended one.
        GetParam() ? store.offer_old_interface_only() : store.offer_new_interface_only();
        ASSERT_TRUE(InitYtFunct(functions));
        ASSERT_EQ(functions.old_module_interface, GetParam());
    }

    std::vector<std::string> deployments_of(uint8_t software_id) {
        std::vector<std::string> names;
        ModuleCursor cursor;
        // The cursor carries the position from call to call, and an empty result ends the walk.
        // The names are copied into strings, so the list does not depend on the modules found.
        while (const auto module = search_next_nc_mod(functions, NcDatModType::Deployment, software_id, cursor)) {
            names.emplace_back(module->name.view());
        }
        return names;
    }

    sim::Controller controller;
    // This refers to a service inside the controller, so the controller has to be declared before
    // it.
    sim::ModuleStore& store = controller.service<sim::ModuleStore>();
    YtFunct functions;
};

TEST_P(ModuleInterface, DescribesAModuleFoundByName) {
    store.install_library("first");
    const ModuleObject& installed = store.install(
        sim::build_nc_module({.name = "Ten_chars$", .nc_type = 16, .data = {1, 2, 3}, .version = 0x1234}), 65);

    // The library was installed first, so the module found must have index 2. A handle comes with
    // the new interface alone.
    const ModuleLookup lookup = search_nc_mod(functions, "Ten_chars$", NcDatModType::DriveParameterXml);
    ASSERT_FALSE(lookup.error);
    EXPECT_EQ(lookup.module.address, installed.image.data());
    EXPECT_EQ(lookup.module.index, 2U);
    EXPECT_EQ(lookup.module.name.view(), "Ten_chars$");
    EXPECT_EQ(lookup.module.version, 0x1234);
    EXPECT_EQ(lookup.module.type, 'F');
    EXPECT_EQ(lookup.module.memory_type, 65);
    EXPECT_EQ(lookup.module.handle == nullptr, GetParam());
    EXPECT_THAT(sim::Blob(lookup.data.begin(), lookup.data.end()), ElementsAre(1, 2, 3));

    // These are near misses: empty, one character short, one too long and different in case. The
    // third shares all ten characters of the installed name, so comparing just those ten would
    // wrongly find it.
    for (const char* name : {"", "Ten_chars", "Ten_chars$x", "ten_chars$"}) {
        EXPECT_FALSE(get_ncmod_properties_by_name(functions, name).found()) << name;
    }
}

TEST_P(ModuleInterface, WalksTheDataModulesOfOneType) {
    const ModuleObject& own = store.install(sim::build_nc_module({.name = "own", .nc_type = 28}));
    const ModuleObject& texts = store.install(sim::build_nc_module({.name = "texts", .nc_type = 13}));
    store.install(sim::build_nc_module({.name = "removed", .nc_type = 28}));
    store.install_library("library");
    // No information record: the bytes where it would be belong to section 1.
    store.install(sim::build_module({.name = "plain", .sections = {{}, {28, 128}}}));
    store.install(sim::build_nc_module({.name = "other", .nc_type = 28, .software_id = 144}));
    store.remove("removed");

    // The others drop out for different reasons: "texts" has another type, "removed" is gone,
    // "plain" has no information record and "other" has software ID 144.
    EXPECT_THAT(deployments_of(128), ElementsAre("own"));
    // The new interface leaves the module it returned attached once, and the rejected one not at
    // all. This has to be checked before the second walk, which finds "own" again.
    EXPECT_EQ(own.attachments, GetParam() ? 0U : 1U);
    EXPECT_EQ(texts.attachments, 0U);
    // A software ID of 0 matches any module of the type, so "other" now appears too.
    EXPECT_THAT(deployments_of(0), ElementsAre("own", "other"));
}

INSTANTIATE_TEST_SUITE_P(OldAndNew, ModuleInterface, testing::Bool());

}  // namespace
}  // namespace krx
