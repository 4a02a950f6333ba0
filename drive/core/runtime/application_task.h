// The NC application task "Krx10CyclicTC<n>", which does all that must keep step with the network, and the NC link task
// "Krx10NcLinkTask". Both are cyclic: they allocate nothing, wait for nothing but critical sections and do bounded
// work. The argument of every entry is the manager record.
#pragma once

namespace krx {

/// One cycle; the entry of a cyclic program.
void nc_appl_task_TK_begin_funct(void* argument);
void nc_link_task_TK_begin_funct(void* argument);

/// The body of a task that is sent an event in each cycle of its class. It never returns.
void nc_appl_task_TK_begin(void* argument);
void nc_link_task_TK_begin(void* argument);

}  // namespace krx
