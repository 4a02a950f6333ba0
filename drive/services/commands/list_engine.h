// Fills a parameter list and works through it, one request at a time. Cyclic code, under "Krx10GlVarCritS".
#pragma once

#include <initializer_list>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/bytes.h"

namespace krx {

/// A line of a list as it is written down: a parameter, and a field or a value whose type gives the length.
struct ListRow {
    template <Plain T>
    ListRow(DrvParId par_id, const T& value) : entry{.par_id = par_id, .length = sizeof(T)}, zero(value == T{}) {
        static_assert(sizeof(T) <= sizeof(entry.data));
        store_le(entry.data.data(), value);
    }

    /// Only a field can take the answer of a read.
    template <Plain T>
    ListRow(DrvParId par_id, T& field) : ListRow(par_id, static_cast<const T&>(field)) {
        entry.field = &field;
    }

    ParameterListEntry entry;
    bool zero;
};

void append(ParameterList& list, std::initializer_list<ListRow> rows);
void append_unless_zero(ParameterList& list, std::initializer_list<ListRow> rows);

/// What a list does after an error answer. A request that stays unanswered always ends it.
enum class OnError : uint8_t { GoOn, Stop };

/// Writes the entries. A halt overtakes the list, and ends one that prepares a movement or a set-up.
Progress par_init_execute(NcMod& drive, NcObj& object, ParameterList& list, OnError on_error);

/// Reads the entries into their fields.
Progress par_read_execute(NcMod& drive, NcObj& object, ParameterList& list, OnError on_error);

/// Withdraws the start of a movement or a set-up that is being prepared, if a stop has come for it. True if it did.
bool withdraw_start_if_stopped(MotionBits& motion, const NcObj& object);

/// Notes a group as initialised, and the object too once it has all of its groups.
void mark_group_initialised(NcObj& object, uint8_t group_bit);

}  // namespace krx
