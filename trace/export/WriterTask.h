// The short-lived tasks that write exports, so that nobody else waits for the file system.
#pragma once

#include "platform/kernel.h"

/// Releases `started` once, as soon as it has copied what it needs of `argument`.
using WriterBody = void (*)(void* argument, RtkIdent started);

/// Runs `body` in a new task and waits until that has copied its argument. False when the task or its semaphore cannot
/// be created. Not for a cyclic context.
[[nodiscard]] bool StartWriterTask(WriterBody body, void* argument);

/// For EXIT: cancels the exports and waits until their tasks are gone.
void StopWriterTasks();

/// An export asks this between two lines, and fails when it is true.
bool IsExportCancelled();
