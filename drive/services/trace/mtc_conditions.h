// The trigger conditions as a ".mtc" text names them.
#pragma once

#include <string_view>

#include "drive/include/nc_types.h"

namespace krx {

// Ties each trigger condition to the word for its level and a flag for the entry word, so that the
// reader and the writer share one table.
inline constexpr std::string_view kEntryWord = "ncENTRY";

struct ConditionName {
    NcTriggerCondition condition;
    std::string_view level;
    bool on_entry;  ///< `kEntryWord` is added to the level.
};

// Each pair of level and flag occurs once, so a lookup is unambiguous both ways: ncIN_WINDOW alone
// is InWindow, and with ncENTRY it is EnterWindow. ncOFF has no entry form.
inline constexpr ConditionName kConditionNames[] = {
    {NcTriggerCondition::Off, "ncOFF", false},
    {NcTriggerCondition::InWindow, "ncIN_WINDOW", false},
    {NcTriggerCondition::EnterWindow, "ncIN_WINDOW", true},
    {NcTriggerCondition::OutOfWindow, "ncOUT_WINDOW", false},
    {NcTriggerCondition::LeaveWindow, "ncOUT_WINDOW", true},
    {NcTriggerCondition::AboveWindow, "ncABOVE_WINDOW", false},
    {NcTriggerCondition::GoesAboveWindow, "ncABOVE_WINDOW", true},
    {NcTriggerCondition::BelowWindow, "ncBELOW_WINDOW", false},
    {NcTriggerCondition::GoesBelowWindow, "ncBELOW_WINDOW", true},
};

}  // namespace krx
