// The order, serial and revision texts of each kind of component.
#include "drive/services/hardware/hardware_component.h"

#include <span>
#include <string_view>

#include "drive/core/support/text.h"
#include "drive/services/hardware/order_numbers.h"

namespace krx {
namespace {

using Answers = HardwareSurvey::Answers;
using Component = HardwareSurvey::Component;

constexpr char kErasedByte = '\xFF';

constexpr uint32_t kEpromPresent = 3;
constexpr uint32_t kEpromCardPlugged = 1U << 1;

constexpr size_t kMotorSerialSize = 16;
// A serial text of such a length is four characters of product code, the number and perhaps a revision.
constexpr size_t kShortestMotorSerial = 13;
constexpr size_t kLongestMotorSerial = 15;
constexpr size_t kMotorCodeLength = 4;
constexpr size_t kRevisionLength = 2;

void take_eprom(HardwareComponent& component, const Answers& answers, uint8_t hardware_type) {
    const unsigned long code = component.product_code = answers.product_code;
    const unsigned long number = component.serial_number = answers.serial_number;
    if (code == 0) {
        text_string_copy(component.serial, kNoText);
    } else {
        format_text(component.serial, "%s%07lu", product_code_text(code).c_str(), number);
    }
    text_string_copy(component.order, hardware_type == kHardwareWithoutOrderText ? KrxHwInfo_KrxSapInfo(code)
                                                                                 : text_in(answers.order_text));
    if (answers.revision != kErasedRevision) store_be(component.revision.data(), answers.revision);
}

void treat_drive(HardwareComponent& drive, const Answers& answers, uint8_t hardware_type) {
    take_eprom(drive, answers, hardware_type);
    drive.present = true;
    if (text_in(drive.order).empty()) write_drive_order_template(drive.order, hardware_type, answers.product_type);
}

void treat_slot(HardwareComponent& card, const Answers& answers, uint8_t hardware_type) {
    take_eprom(card, answers, hardware_type);
    card.present = answers.eprom_status == kEpromPresent;
    // A card without an EPROM is known only by its type.
    if (answers.product_code == 0 && (answers.eprom_status & kEpromCardPlugged) != 0) {
        card.product_code = answers.product_type;
        card.present = true;
    }
    const bool empty_slot = !card.present && answers.product_type == 0;
    if (text_in(card.order).empty() && !empty_slot) {
        write_card_order_template(card.order, hardware_type, answers.product_type);
    }
}

void treat_motor(HardwareComponent& motor, std::span<const char> data) {
    std::string_view serial = data.front() == kErasedByte ? "" : text_in(data.first(kMotorSerialSize));
    const std::string_view order = text_in(data.subspan(kMotorSerialSize));
    if (serial.empty() && order.empty()) return;

    motor.present = true;
    if (serial.size() >= kShortestMotorSerial && serial.size() <= kLongestMotorSerial) {
        const std::string_view end = serial.substr(serial.size() - kRevisionLength);
        if (is_letter(end.front())) {
            text_string_copy(motor.revision, end);
            serial.remove_suffix(kRevisionLength);
        }
        motor.serial_number = decimal_value(serial.substr(kMotorCodeLength));
    }
    text_string_copy(motor.order, order.empty() ? kNoText : order);
    text_string_copy(motor.serial, serial.empty() ? kNoText : serial);
}

}  // namespace

FixedText<8> product_code_text(uint32_t code) {
    constexpr uint32_t kLargestDecimalCode = 9999;
    FixedText<8> text;
    format_text(text.tail(), code > kLargestDecimalCode ? "%04lX" : "%04lu", static_cast<unsigned long>(code));
    return text;
}

HardwareComponent KrxHwInfo_TreatData(const HardwareSurvey& survey, uint8_t hardware_type) {
    HardwareComponent component{.kind = survey.component, .index = survey.index};
    switch (survey.component) {
        case Component::Drive: treat_drive(component, survey.answers, hardware_type); break;
        case Component::Slot: treat_slot(component, survey.answers, hardware_type); break;
        case Component::Motor: treat_motor(component, survey.answers.motor_data); break;
    }
    return component;
}

}  // namespace krx
