// One NC action on its way through the dispatcher, and the rows of the tables that decide what becomes of it.
#pragma once

#include <cstdint>
#include <span>

#include "drive/core/model/nc_list.h"

namespace krx {

struct ActionCall {
    nc_list& manager;
    NcMod& drive;
    NcObj& object;
    NcSubject subject;
    NcAction action;
    uint16_t flags;

    NcChannel& channel() const { return drive.channel_of(object); }

    /// The task class that the caller counts as. Outside any class it is one above the manager's.
    uint8_t caller_task_class() const;

    /// Only such a caller runs the first step of its command itself.
    bool from_manager_class() const { return caller_task_class() == manager.cycle.task_class; }

    /// The object whose axis structure holds the set-up or the data-block record for this call.
    HandleLookup parameter_object() const;

    /// The kernel's status is the action's result.
    NcIfResult post(const NcIdleTaskMsg& message) const { return static_cast<NcIfResult>(manager.post(message)); }
};

/// What becomes of an action that holds the command slot: it is answered, or a command is queued for it.
struct [[nodiscard]] Verdict {
    NcIfResult result = NcIfResult::Ok;
    NcCmdCode code = NcCmdCode::None;
    uint16_t parameter = 0;
    uint8_t option = 0;
};

constexpr Verdict answer(NcIfResult result) {
    return {.result = result};
}

template <typename Parameter = uint16_t>
constexpr Verdict queue(NcCmdCode code, Parameter parameter = {}, uint8_t option = 0) {
    return {.code = code, .parameter = static_cast<uint16_t>(parameter), .option = option};
}

/// A set of object types.
using ObjectTypes = uint16_t;

constexpr ObjectTypes type_bit(NcObjType type) {
    return static_cast<ObjectTypes>(1U << static_cast<unsigned>(type));
}

inline constexpr ObjectTypes kAxisOnly = type_bit(NcObjType::Axis);
inline constexpr ObjectTypes kVirtualAxisOnly = type_bit(NcObjType::VirtualAxis);
inline constexpr ObjectTypes kBothAxes = kAxisOnly | kVirtualAxisOnly;
inline constexpr ObjectTypes kManagerOnly = type_bit(NcObjType::Manager);
inline constexpr ObjectTypes kAnyObject = 0xFFFF;

template <typename Result>
struct ActionRow {
    NcSubject subject;
    NcAction action;
    ObjectTypes objects;
    Result (*handler)(const ActionCall&);
    NcIfResult for_other_objects = NcIfResult::InvalidAction;
};

template <typename Result>
struct RowMatch {
    Result (*handler)(const ActionCall&) = nullptr;
    NcIfResult refusal = NcIfResult::InvalidSubject;  ///< Without a handler.
    bool pair_listed = false;                         ///< For some type of object.
};

template <typename Result>
RowMatch<Result> match_row(std::span<const ActionRow<Result>> table, NcSubject subject, NcAction action,
                           NcObjType type) {
    RowMatch<Result> match;
    for (const ActionRow<Result>& row : table) {
        if (row.subject != subject) continue;
        if (row.action == action) {
            if ((row.objects & type_bit(type)) != 0) return {.handler = row.handler, .pair_listed = true};
            match = {.refusal = row.for_other_objects, .pair_listed = true};
        } else if (!match.pair_listed) {
            match.refusal = NcIfResult::InvalidAction;
        }
    }
    return match;
}

using CommandRow = ActionRow<Verdict>;

/// Runs the row of a command table that is listed under `subject`.
Verdict decide(std::span<const CommandRow> table, NcSubject subject, const ActionCall& call);

}  // namespace krx
