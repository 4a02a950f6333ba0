// A booted drive and a file device, for the tests of transfers.
#pragma once

#include "sim/services/files.h"
#include "tests/drive/actions/action_rig.h"

namespace test {

using sim::Blob;
using Errors = std::vector<ErrorRecord>;
using Ids = std::vector<uint16_t>;

// Subjects and actions.
inline constexpr uint16_t kBlock = 162;
inline constexpr uint16_t kCam = 282;
inline constexpr uint16_t kRead = 265;
inline constexpr uint16_t kUpload = 338;
inline constexpr uint16_t kDownload = 339;
inline constexpr uint16_t kSave = 341;

/// No stretch of it repeats at the distance of a segment.
inline Blob pattern(size_t size, uint8_t seed = 1) {
    Blob bytes(size);
    for (size_t at = 0; at < size; ++at) bytes[at] = static_cast<uint8_t>(seed + at * 7 + at / 251);
    return bytes;
}

inline std::string text_of(const Blob& bytes) {
    return {bytes.begin(), bytes.end()};
}

inline Blob part_of(const Blob& bytes, size_t offset, size_t length) {
    return {bytes.begin() + offset, bytes.begin() + offset + length};
}

inline void set_text(std::span<char> field, std::string_view text) {
    std::ranges::fill(field, 0);
    text.copy(field.data(), field.size());
}

inline krx::NcDataBlockRequest request_for(const Blob& data, uint16_t index) {
    return {.length = data.size(), .data = data.data(), .index = index};
}

inline Blob cam_in(sim::ServoDrive& drive, uint16_t index, size_t channel = 0) {
    return drive.parameters(channel).bytes(500, sim::ParameterStore::Index{index, 0});
}

class TransferTest : public ActionTest {
protected:
    TransferTest() { files().add_device("DATA"); }

    ~TransferTest() override {
        EXPECT_EQ(files().open_files(), failed_closes);
        EXPECT_EQ(plant.modules().loose_blocks(), 0U);
    }

    size_t failed_closes = 0;  ///< The stand-in keeps such a file open.

    sim::Files& files() { return plant.service<sim::Files>(); }
    std::string file(std::string_view name) { return files().read("DATA", name).value_or("no such file"); }

    /// The 12 bytes that make a module an NC data module.
    Blob info_of(std::string_view module) { return part_of(plant.modules().section(module, 0), 28, 12); }

    void start(const motion::Axis& axis, uint16_t subject, uint16_t action, void* request = nullptr) {
        axis->service.data = request;
        ASSERT_EQ(act(axis, subject, action), 0);
    }

    /// Gives the errors that the axis has once its descriptor is free again, and acknowledges them.
    Errors await_transfer(const motion::Axis& axis) {
        plant.await([&] { return object_of(axis).work.transfer.type == krx::NcTransferType::None; }, 30s);
        return take_errors(axis);
    }

    Errors transfer(const motion::Axis& axis, uint16_t subject, uint16_t action, void* request = nullptr) {
        drive().clear_requests();
        start(axis, subject, action, request);
        return await_transfer(axis);
    }

    /// The parameters of the requests that came over the acyclic channel.
    Ids acyclic_ids() {
        Ids ids;
        for (const sim::wire::Request& request : drive().requests()) {
            if (request.road == sim::wire::Road::Acyclic) ids.push_back(request.id);
        }
        return ids;
    }

    static void name_module(krx::NcDataBlockRecord& record, std::string_view name) {
        set_text(record.name, name);
        record.type = krx::NcDataObjectType{0};
    }

    static void name_file(krx::NcDataBlockRecord& record, std::string_view name) {
        set_text(record.device, "DATA");
        set_text(record.name, name);
        record.type = krx::NcDataObjectType{1};
    }
};

}  // namespace test
