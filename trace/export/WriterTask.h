// The short-lived tasks that write exports, so that nobody else waits for the file system.
#pragma once

#include "platform/kernel.h"
#include "trace/support/Status.h"

/// Releases `started` once, as soon as it has copied what it needs of `argument`. Ends with a status of its own for
/// whoever waits for the export, whatever runs out.
using WriterBody = void (*)(void* argument, RtkIdent started);

/// Runs `body` in a new task and waits until that has copied its argument. TRC_E_UNEXPECTED when the task or its
/// semaphore cannot be created, TRC_E_NO_MEMORY when there is no memory to hold or track the task; `body` does not run
/// then, and nothing is left behind. Not for a cyclic context.
[[nodiscard]] Status StartWriterTask(WriterBody body, void* argument);

/// For EXIT: cancels the exports and waits until their tasks are gone.
void StopWriterTasks();

/// An export asks this between two lines, and fails when it is true.
bool IsExportCancelled();
