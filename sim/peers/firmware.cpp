// The firmware parameters, and the drive's own reading of a module image.
#include "sim/peers/firmware.h"

namespace sim {
namespace {

using namespace wire;

// The header of an image, whose numbers are big-endian.
constexpr size_t kKind = 2;
constexpr uint8_t kSystemModule = 'O';
constexpr size_t kSectionCount = 13;
constexpr size_t kLength = 14;
constexpr size_t kSectionTable = 32;

// Section 0.
constexpr size_t kVersionHigh = 0;
constexpr size_t kVersionLow = 6;
constexpr size_t kDate = 7;
constexpr size_t kDateSize = 5;
constexpr size_t kHardwareTypes = 29;
constexpr size_t kParameter = 30;
constexpr size_t kRevisions = 32;
constexpr size_t kExtendedType = 33;
constexpr uint8_t kTypeIsExtended = 255;

uint32_t big_endian32(View image, size_t offset) {
    return __builtin_bswap32(get<uint32_t>(image, offset));
}

/// Empty when the image has no such section.
View section(View image, uint32_t number) {
    if (number >= get<uint8_t>(image, kSectionCount)) return {};
    const uint32_t begin = big_endian32(image, kSectionTable + 4 * number);
    const uint32_t end = big_endian32(image, kSectionTable + 4 * (number + 1));
    return begin <= end && end <= image.size() ? image.subspan(begin, end - begin) : View{};
}

uint16_t version_of(View image) {
    const View head = section(image, 0);
    return static_cast<uint16_t>(get<uint8_t>(head, kVersionHigh) << 8 | get<uint8_t>(head, kVersionLow));
}

std::array<uint8_t, kDateSize> date_of(View image) {
    return get<std::array<uint8_t, kDateSize>>(section(image, 0), kDate);
}

bool in_nibble_range(uint8_t value, uint8_t range) {
    return value >= range >> 4 && value <= (range & 0x0F);
}

bool fits(View image, uint16_t id, const DriveDesign& drive) {
    const View head = section(image, 0);
    if (head.size() <= kExtendedType || image[kKind] != kSystemModule) return false;
    const bool type_fits = head[kHardwareTypes] == kTypeIsExtended
                               ? head[kExtendedType] == drive.hardware_type
                               : in_nibble_range(drive.hardware_type, head[kHardwareTypes]);
    return type_fits && in_nibble_range(drive.hardware_revision, head[kRevisions]) &&
           big_endian32(image, kLength) == image.size() && __builtin_bswap16(get<uint16_t>(head, kParameter)) == id;
}

}  // namespace

std::optional<Answer> Firmware::serve(const Request& request, BlockAccess& access, bool in_boot_loader) {
    switch (request.id) {
        case par::kBootLoader:
        case par::kSystem: return serve_module(request, access, in_boot_loader);
        case par::kModuleVersion:
        case par::kModuleDate:
        case par::kModuleSection: return serve_open_module(request, access);
        case par::kBurnStatus: return read_only(request, status_);
        case par::kIdentification:
            if (!design_.has_identification_block) return refusal(error::kInvalidParameter);
            return request.write ? refusal(error::kReadOnly) : access.open_read(request.id, identification());
        case par::kBurn:
            if (!in_boot_loader) return refusal(error::kWrongBootState);
            if (!request.write || !received_) return refusal(error::kNoSuchBlock);
            status_ = kBurning;
            burning_us_ = 0;
            return done();
        default: return std::nullopt;
    }
}

Answer Firmware::serve_module(const Request& request, BlockAccess& access, bool in_boot_loader) {
    const uint16_t id = request.id;
    if (!request.write) return flash(id).empty() ? refusal(error::kNoSuchBlock) : access.open_read(id, flash(id));
    if (!in_boot_loader) return refusal(error::kWrongBootState);
    if (status_ == kBurning) return refusal(error::kBusy);
    received_.reset();
    return access.open_write(request.value<uint32_t>(), [this, id](Bytes image) {
        received_ = Received{id, std::move(image)};
    });
}

Answer Firmware::serve_open_module(const Request& request, BlockAccess& access) {
    if (request.id == par::kModuleSection && !design_.has_section_access) return refusal(error::kInvalidParameter);
    const uint16_t module = access.read_owner();
    if (module != par::kBootLoader && module != par::kSystem) return refusal(error::kNoOpenAccess);
    const View image = flash(module);
    if (request.id == par::kModuleVersion) return read_only(request, version_of(image));
    if (request.id == par::kModuleDate) return read_only(request, date_of(image));

    const auto number = request.value<uint32_t>();
    const View wanted = section(image, number);
    if (!request.write || wanted.empty()) return refusal(error::kBadValue, number);
    Bytes bytes(wanted.begin(), wanted.end());
    // A boot loader serves a range of drives; it tells which one it runs on in place of that range.
    if (module == par::kBootLoader && number == 0 && bytes.size() > kRevisions) {
        bytes[kHardwareTypes] = design_.hardware_type;
        bytes[kRevisions] = design_.hardware_revision;
    }
    access.continue_with(std::move(bytes));
    return done();
}

Bytes Firmware::identification() const {
    Bytes block = pack(design_.hardware_type, design_.hardware_revision, uint16_t{0});
    for (const View image : {View(system()), View(boot_loader())}) {
        append(block, static_cast<uint32_t>(image.size()), version_of(image), date_of(image), uint8_t{0});
    }
    return block;
}

void Firmware::go_on_burning(uint32_t elapsed_us) {
    burning_us_ += elapsed_us;
    if (burning_us_ < design_.burn_us || forced_result_ == kBurning) return;

    status_ = forced_result_.value_or(fits(received_->image, received_->id, design_) ? kBurnt : kBadModule);
    if (status_ == kBurnt && !forced_result_) {
        flash(received_->id) = std::move(received_->image);
        ++burn_count_;
    }
    received_.reset();
}

void Firmware::restart() {
    received_.reset();
    status_ = kIdle;
}

}  // namespace sim
