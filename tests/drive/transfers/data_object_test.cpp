// NC data modules and files, written and read on the stand-in's module table and file devices.
#include "drive/services/transfers/data_object.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "drive/services/transfers/date_stamps.h"
#include "sim/kernel/controller.h"
#include "sim/services/files.h"
#include "sim/services/module_store.h"

namespace krx {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

// The modules and files live in a simulated controller that is new for each test. The code under
// test reports failures through status, and failure() reads and clears it between steps.
class DataObjects : public testing::Test {
protected:
    DataObjects() {
        files.add_device("disk");
        files.set_busy_calls(2);
        controller.clock().set_real_time(1'715'953'559'120ms);  // 2024-05-17 13:45:59.12
        bind();
    }

    void TearDown() override {
        // Holds after every test, including those with injected faults: no module memory may be
        // left that was allocated but not installed.
        EXPECT_EQ(modules.loose_blocks(), 0);
        // A FileClose that was made to fail leaves its file open, so exactly that many open files
        // are allowed.
        EXPECT_EQ(files.open_files(), std::ranges::count(controller.faults().injected(), "FileClose"));
    }

    // Looks up the system functions anew and must be called again when a test changes what the
    // controller offers. The result for the file functions is not checked, because one test runs
    // without them.
    void bind() {
        manager.yt = {};
        manager.files = {};
        EXPECT_TRUE(InitYtFunct(manager.yt));
        nc_read_fileio_fun(manager.files);
        EXPECT_TRUE(nc_read_ncda_fun(manager.files));
    }

    /// The number and the information of the last failure, which is then forgotten.
    std::pair<int, uint32_t> failure() {
        // Clearing the status here keeps an old failure from being taken for the result of the
        // next call.
        const err_rec last = std::exchange(status, {});
        return {static_cast<int>(last.number), last.info};
    }

    std::optional<InstalledModule> create(std::string_view name, std::string_view data,
                                          NcDatModType type = NcDatModType::UploadedBlock) {
        return ncdatmod_create(manager, {.name = name, .info = make_ncdatmod_info(type, 0), .part1 = text_bytes(data)},
                               status);
    }

    bool write_file(const FileName& name) {
        // Two parts, and so two writes, which lets a test fail the second one alone.
        return nc_file_create(manager, name, text_bytes("head,"), text_bytes("body"), status);
    }

    std::optional<DataObject> get(NcDataObjectType type, const FileName& name) {
        return nc_get_datobj_data(manager, type, name, NcDatModType::UploadedBlock, status);
    }

    sim::Controller controller;
    // The two references are taken from the controller, which must therefore be declared before
    // them.
    sim::ModuleStore& modules = controller.service<sim::ModuleStore>();
    sim::Files& files = controller.service<sim::Files>();
    nc_list manager;
    err_rec status;
};

TEST_F(DataObjects, AModuleHasTheExactHeader) {
    ASSERT_TRUE(ncdatmod_create(manager,
                                {.name = "trace",
                                 .info = make_ncdatmod_info(NcDatModType::NetworkTrace, 0x80, 0x5678),
                                 .part1 = text_bytes("abc"),
                                 .part2 = text_bytes("de"),
                                 .version = 0x1234},
                                status));

    const sim::Blob& image = modules.find("trace")->image;
    // Cuts out length bytes from offset on, so that each check covers one part of the image.
    const auto at = [&](size_t offset, size_t length) { return sim::Blob(&image[offset], &image[offset] + length); };
    // 88 bytes up to the data, 5 bytes of data padded to 8, and a checksum of 4.
    ASSERT_EQ(image.size(), 100);
    EXPECT_THAT(at(0, 4), ElementsAre(0x2B, 0x97, 'F', 2));
    EXPECT_THAT(at(12, 18), ElementsAre(0, 3, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0));
    // The bounds of the sections: the information lies from 48 to 88, section 1 is empty at 88,
    // and section 2 holds the data from 88 to 96.
    EXPECT_THAT(at(32, 16), ElementsAre(0, 0, 0, 48, 0, 0, 0, 88, 0, 0, 0, 88, 0, 0, 0, 96));
    // The version 0x1234 is split: 0x12 leads the first six bytes and 0x34 the next six.
    EXPECT_THAT(at(48, 12), ElementsAre(0x12, 0xF8, 0xB1, 0x6D, 0xBD, 0x8C, 0x34, 0xF8, 0xB1, 0x6D, 0xBD, 0x8C));
    EXPECT_EQ(at(60, 16), sim::Blob(16));
    EXPECT_THAT(at(76, 12), ElementsAre(30, 0x80, 0, 0, 0, 2, 0, 0, 0x56, 0x78, 0, 0));
    EXPECT_THAT(at(88, 8), ElementsAre('a', 'b', 'c', 'd', 'e', 0, 0, 0));
}

TEST_F(DataObjects, AModuleHasAChecksumForEachStartedBlock) {
    // The data is padded to 4 bytes, and a checksum takes 4 more. 88 + 420 + 4 is 512 with one
    // checksum. One byte more gives 88 + 424 = 512 before the checksums, so a second one is needed
    // and the total is 520.
    const std::pair<size_t, size_t> lengths[] = {{0, 92}, {420, 512}, {421, 520}};
    for (const auto& [data, total] : lengths) {
        ASSERT_TRUE(create("block", std::string(data, 'x')));
        EXPECT_EQ(modules.find("block")->image.size(), total);
    }
}

TEST_F(DataObjects, Type20HasItsDataInSection1) {
    ASSERT_TRUE(create("first", "data", NcDatModType::DataInSection1));
    EXPECT_EQ(modules.section("first", 1), sim::blob_of("data"));
    EXPECT_THAT(modules.section("first", 2), IsEmpty());
}

TEST_F(DataObjects, AModuleIsFilledLaterAndReadBackWithEitherInterface) {
    modules.install_library("other");
    // The first pass uses the newer interface. At its end the older one alone is offered, and the
    // second pass must give the same results with it.
    for (const std::string name : {"newer", "older"}) {
        const auto created = ncdatmod_create(
            manager, {.name = name, .info = make_ncdatmod_info(NcDatModType::UploadedBlock, 0), .blank_length = 8},
            status);
        ASSERT_TRUE(created);
        EXPECT_EQ(created->ident, modules.find(name)->ident);
        EXPECT_TRUE(ncdatmod_write(manager, created->ident, 2, text_bytes("abc"), status));
        // 3 bytes from offset 6 would end at 9, beyond the 8 bytes reserved. The write is refused
        // as a whole, as the unchanged last bytes show below.
        EXPECT_FALSE(ncdatmod_write(manager, created->ident, 6, text_bytes("abc"), status));
        EXPECT_THAT(failure(), Pair(32417, kModuleErrorSection));

        const auto object = get(NcDataObjectType::DataModule, {.name = name});
        ASSERT_TRUE(object);
        // The length is given because the text begins with a zero and would otherwise count as
        // empty.
        EXPECT_EQ(as_text(object->data), std::string_view("\0\0abc\0\0\0", 8));
        // The data of a module is not copied: the object points at the same memory that creation
        // returned.
        EXPECT_EQ(object->data.data(), created->data);
        EXPECT_EQ(object->module, created->ident);

        sim::ModuleStore::offer_old_interface_only();
        bind();
    }
}

TEST_F(DataObjects, AModuleThatCannotBeMadeLeavesNothingBehind) {
    const std::pair<const char*, int> faults[] = {
        {"KxmAllocModuleMemory", 32173}, {"KxmFlushModuleMemory", 32174}, {"KX_installEx", 32175}};
    for (const auto& [function, number] : faults) {
        controller.faults().fail(function);
        EXPECT_FALSE(create("block", "data"));
        EXPECT_THAT(failure(), Pair(number, testing::Ne(0))) << function;
    }
    EXPECT_FALSE(create("elevenchars", "data"));
    EXPECT_THAT(failure(), Pair(32172, kModuleErrorName));
    // With the 88 bytes in front of the data, this length exceeds 32 bits: 0xFFFFFFF0 + 88 would
    // wrap to 72. It must fail for lack of memory and not produce a tiny module.
    EXPECT_FALSE(ncdatmod_create(manager, {.name = "huge", .blank_length = 0xFFFFFFF0}, status));
    EXPECT_EQ(failure().first, 32173);
    EXPECT_THAT(modules.names(), IsEmpty());
}

TEST_F(DataObjects, OnlyAModuleOfTheExpectedTypeIsReadOrReplaced) {
    modules.install_library("library");
    ASSERT_TRUE(create("cam", "data", NcDatModType::UploadedBlock500));
    ASSERT_TRUE(create("empty", ""));
    // Reading and replacing differ. A missing module and an empty one of the right type cannot be
    // read but may be replaced. A library or a module of another type may not be overwritten. The
    // info for "cam" is the expected type 33 times 256 plus the type found, 27.
    const struct {
        const char* name;
        int number;
        uint32_t info;
        bool replaceable;
    } cases[] = {{"none", 32131, 0, true},
                 {"library", 32132, 0, false},
                 {"cam", 32133, 33 * 256 + 27, false},
                 {"empty", 32136, 2, true}};
    for (const auto& [name, number, info, replaceable] : cases) {
        EXPECT_FALSE(get(NcDataObjectType::DataModule, {.name = name}));
        EXPECT_THAT(failure(), Pair(number, info));
        EXPECT_EQ(may_replace_module(manager, name, NcDatModType::UploadedBlock, status), replaceable) << name;
        // Permission to replace must leave no failure in the status, even when the module does not
        // exist.
        EXPECT_EQ(failure().first, replaceable ? 0 : number);
    }
}

TEST_F(DataObjects, AFileReplacesItsPredecessorAndIsReadBack) {
    // The old content is longer than the 9 bytes written next, so a file that was merely
    // overwritten would keep its tail.
    files.write("disk", "trace.bin", "an older and longer file");
    ASSERT_TRUE(write_file({"disk", "trace", ".bin"}));
    EXPECT_EQ(files.read("disk", "trace.bin"), "head,body");

    const auto object = get(NcDataObjectType::File, {"disk", "trace", ".bin"});
    ASSERT_TRUE(object);
    EXPECT_EQ(as_text(object->data), "head,body");
    EXPECT_EQ(object->module, 0);
    EXPECT_FALSE(status.failed());
}

TEST_F(DataObjects, NamesCarryTheDate) {
    // Day, hour, minute and second in front of the given ending make ten characters. A name of
    // eleven is refused by the module functions.
    EXPECT_EQ(nc_KxModDefaultNameDateTimeKey("$j").view(), "17134559$j");
    ASSERT_TRUE(write_file({"disk", "trace", ".csv", true}));
    EXPECT_THAT(files.list("disk"), ElementsAre("trace_20240517_13455912.csv"));
}

TEST_F(DataObjects, AFileNameThatIsIncompleteOrTooLongIsRefused) {
    // 123 characters and the 4 of ".bin" make 127, which is accepted. With ".bins" it is 128,
    // which is refused on writing and on reading.
    const std::string longest(123, 'n');
    const struct {
        FileName name;
        int on_write;
        int on_read;
    } cases[] = {{{"", "trace"}, 32415, 32415},
                 {{"disk", "", ".bin"}, 32401, 32402},
                 {{"tape", "trace"}, 32406, 32402},
                 {{"disk", longest, ".bin"}, 0, 0},
                 {{"disk", longest, ".bins"}, 32406, 32402}};
    for (const auto& [name, on_write, on_read] : cases) {
        EXPECT_EQ(write_file(name), on_write == 0);
        EXPECT_EQ(failure().first, on_write);
        EXPECT_EQ(get(NcDataObjectType::File, name).has_value(), on_read == 0);
        EXPECT_EQ(failure().first, on_read);
    }
    EXPECT_THAT(files.list("disk"), ElementsAre(longest + ".bin"));
}

TEST_F(DataObjects, TheFirstFailureOfTheFileLibraryIsReported) {
    // In the order of the calls: the old file is closed and deleted, then the new one is created,
    // written in two parts and closed. That is why FileClose appears as the first and as the
    // second call.
    const struct {
        const char* function;
        uint32_t nth;
        int number;
    } cases[] = {{"FileClose", 1, 32408}, {"FileDelete", 1, 32409}, {"FileCreate", 1, 32406},
                 {"FileWrite", 1, 32407}, {"FileWrite", 2, 32407},  {"FileClose", 2, 32408}};
    for (const auto& [function, nth, number] : cases) {
        // Puts an old file back for each row, since the steps that remove it run only if there is
        // one.
        files.write("disk", "trace", "old");
        controller.faults().fail(function, nth);
        EXPECT_FALSE(write_file({"disk", "trace"}));
        EXPECT_THAT(failure(), Pair(number, sim::kFileErrorIo)) << function << nth;
    }

    // A file is read into module memory, so that allocation can fail too. A failed close fails the
    // read although the data has already arrived.
    const std::pair<const char*, int> reading[] = {
        {"FileOpen", 32402}, {"KxmAllocModuleMemory", 32173}, {"FileRead", 32405}, {"FileClose", 32408}};
    for (const auto& [function, number] : reading) {
        controller.faults().fail(function);
        EXPECT_FALSE(get(NcDataObjectType::File, {"disk", "trace"}));
        EXPECT_EQ(failure().first, number);
    }
}

TEST_F(DataObjects, ModulesWorkWithoutTheFileLibrary) {
    // One missing function is enough for the whole file library to count as absent. Modules do not
    // depend on it.
    controller.symbols().hide("FileCopy");
    bind();
    EXPECT_FALSE(write_file({"disk", "trace"}));
    EXPECT_EQ(failure().first, 32416);
    EXPECT_FALSE(get(NcDataObjectType::File, {"disk", "trace"}));
    EXPECT_EQ(failure().first, 32416);
    EXPECT_TRUE(create("block", "data"));
}

TEST_F(DataObjects, SmallPiecesAreCollectedIntoFewWrites) {
    // No busy calls here, so that the number of FileWrite calls is the number of writes.
    files.set_busy_calls(0);
    // Without staging, each of the five pieces is written by itself. With 6 bytes the writes are
    // "abcdef", "g", "0123456789" and "h": a piece is not split, and one too large for the buffer
    // goes straight to the file. With 100 bytes all 18 wait for finish().
    const std::pair<size_t, uint32_t> writes_by_staging[] = {{0, 5}, {6, 4}, {100, 1}};
    for (const auto& [size, writes] : writes_by_staging) {
        sim::Blob staging(size);
        FileWriter writer(nc_file_create_new_file(manager, {"disk", "rows"}, status).value(), staging);
        const uint32_t before = controller.faults().calls("FileWrite");
        for (const char* piece : {"abc", "def", "g", "0123456789", "h"}) {
            ASSERT_TRUE(writer.nc_file_write_buffered(text_bytes(piece), status));
        }
        ASSERT_TRUE(writer.finish(status));
        EXPECT_EQ(files.read("disk", "rows"), "abcdefg0123456789h");
        EXPECT_EQ(controller.faults().calls("FileWrite") - before, writes) << size;
    }
}

TEST_F(DataObjects, AFailedLastWriteIsReportedAndTheFileClosed) {
    sim::Blob staging(8);
    FileWriter writer(nc_file_create_new_file(manager, {"disk", "rows"}, status).value(), staging);
    // The 3 bytes fit into the staging buffer, so this succeeds without a write, and the fault set
    // next strikes in finish().
    ASSERT_TRUE(writer.nc_file_write_buffered(text_bytes("abc"), status));
    controller.faults().fail("FileWrite");
    EXPECT_FALSE(writer.finish(status));
    EXPECT_EQ(failure().first, 32407);
    // The file is closed even though its last write failed.
    EXPECT_EQ(files.open_files(), 0);
}

}  // namespace
}  // namespace krx
