// The stand-in's module table is strict about what is installed, and keeps attached memory in place.
#include "sim/services/module_store.h"

#include <gmock/gmock.h>

#include "sim/kernel/controller.h"

namespace sim {
namespace {

// Installs, changes and replaces modules through the platform functions and checks the effect in
// `store`. An image is built, copied into module memory and installed from there, or handed to
// `store.install` directly. A block of module memory counts as loose until an installation takes
// it over.
class Modules : public testing::Test {
protected:
    uint8_t* in_module_memory(const Blob& image) {
        uint8_t* address = nullptr;
        EXPECT_EQ(KxmAllocModuleMemory(kModuleMemoryRam, image.size(), &address), 0);
        std::ranges::copy(image, address);
        EXPECT_EQ(KxmFlushModuleMemory(address), 0);
        return address;
    }

    Controller controller;
    ModuleStore& store = controller.service<ModuleStore>();
    ModuleHandle handle = nullptr;
};

TEST_F(Modules, InstallsOnlyWithRightChecksumsAndNeverOverALibrary) {
    uint8_t* image = in_module_memory(build_nc_module({.name = "data", .data = Blob(600, 1)}));
    image[680] = 2;
    EXPECT_EQ(KX_installEx(image, 0, 0, &handle), kModuleErrorChecksum);
    uint8_t matched = 1;
    // `matched` tells that the checksum was wrong, while the write mode renews it in the image, so
    // the same installation then succeeds.
    EXPECT_EQ(MO_chk_checksum(image, kModuleChecksumWrite, &matched), 0);
    EXPECT_EQ(matched, 0);
    EXPECT_EQ(KX_installEx(image, 0, 0, &handle), 0);
    // The module is installed in place: its image is the allocated block, which is therefore no
    // longer loose.
    EXPECT_EQ(moGetModulePtr(handle), image);
    EXPECT_EQ(store.loose_blocks(), 0U);

    store.install_library("library");
    EXPECT_EQ(KX_installEx(in_module_memory(build_nc_module({.name = "library"})), 0, 0, &handle),
              kModuleErrorProtected);
    EXPECT_EQ(KX_installEx(in_module_memory(Blob(100)), 0, 0, &handle), kModuleErrorImage);
    // The two refused images stay loose, as a failed installation does not take their blocks.
    EXPECT_EQ(store.loose_blocks(), 2U);
}

TEST_F(Modules, WritesInsideTheDataSectionAndKeepsTheChecksums) {
    ModuleObject& module = store.install(build_nc_module({.name = "data", .data = Blob(1000)}));
    const Blob piece(100, 7);
    // 901 + 100 ends one byte beyond the section of 1000, whereas 900 + 100 fills it exactly.
    EXPECT_EQ(ncda_wr(module.ident, piece.data(), 100, 901), kModuleErrorSection);
    EXPECT_EQ(ncda_wr(module.ident, piece.data(), 100, 900), 0);

    EXPECT_EQ(store.section("data")[899], 0);
    EXPECT_EQ(store.section("data")[999], 7);
    EXPECT_TRUE(seal_module(module.image));
}

TEST_F(Modules, KeepsAReplacedImageWhileItIsAttachedAndTrapsMisuse) {
    handle = &store.install(build_nc_module({.name = "data", .data = {1}}));
    ASSERT_NE(moAttach(handle), 0);
    const uint8_t* old_data = moGetModulePtr(handle) + moOffset(handle, 2, 0, nullptr);
    store.install(build_nc_module({.name = "data", .data = {2}}));

    // The address taken before the replacement still shows the old data, while a look-up by name
    // finds the new module.
    EXPECT_EQ(*old_data, 1);
    EXPECT_EQ(store.section("data"), Blob{2});
    moDetach(handle);
    // The one attachment has been given back above, so a second detach is misuse and raises a
    // failure.
    EXPECT_THROW(controller.call([&] { moDetach(handle); }), Failure);
}

}  // namespace
}  // namespace sim
