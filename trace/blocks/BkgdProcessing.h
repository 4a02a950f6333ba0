// The background task, which runs the jobs of the function blocks for callers that must not wait.
#pragma once

#include "platform/task_class.h"
#include "trace/support/Status.h"

/// `programId` is the PLC program that the job was queued for; 0 when the job runs in its caller.
using FubJob = void (*)(void* block, CypHandle programId);

/// Creates the background task, its FIFO and the unlock task. Returns 0 or the platform's status.
RtkStatus InitializeBkgdProcessing();

/// Refuses further jobs, lets those already queued run, and deletes the task and its FIFO.
void ShutdownBkgdProcessing();

/// Queues the job when the caller is cyclic, keeping the caller's program in memory until it has run. Any other caller
/// runs it at once. After a failure the job does not run.
Status TriggerFubProcessing(FubJob job, void* block);
