// The handlers of the idle task's messages that the services define. They run in the idle task and may block.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Composes the text for `request`, from `snapshot` when there is one.
void handle_message_text(const nc_list& manager, NcMsgBlock& request, const NcMsgBlock* snapshot);

// The high-priority commands of drive-module objects: all that are queued, or one that has passed the queue by.
void handle_queued_transfers(nc_list& manager);
void rzt_hprio_command_not_in_fifo_execute(NcObj& module);

// The trace commands of a drive-module object and of a trace object, which learn the outcome from their step.
void rzt_command_execute(NcMod& drive, NcObj& module);
void rzt_mutrc_command_execute(nc_list& manager, NcObj& object);

// For the object's command, which learns the outcome from its step and `work.idle_status`.
void handle_load_init_parameters(NcObj& object);
void handle_save_init_parameters(NcObj& object);
void handle_setup_parameters(NcObj& axis, const NcAxisSetup& setup, ParameterList& list);

void handle_save_network_trace(NcMod& drive, NcObj& object);
void handle_reset_network_trace(nc_list& manager);

/// A failure is traced for `object`, if there is one.
void handle_create_data_module(nc_list& manager, NcDataModuleRequest& request, const NcObj* object);

void rzt_read_drive_hw_info_all_ncmod(nc_list& manager);

}  // namespace krx
