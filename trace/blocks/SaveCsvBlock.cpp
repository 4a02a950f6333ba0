// QvTraceDataSaveCsv. For a PLC program the files are written by a task of their own.
#include <string>
#include <utility>

#include "trace/blocks/FubExecute.h"
#include "trace/export/CsvExport.h"
#include "trace/export/WriterTask.h"
#include "trace/support/Logbook.h"
#include "trace/support/NoMemory.h"
#include "trace/support/Text.h"

namespace {

using Saver = QvTraceDataSaveCsvType;

struct WriterArguments {
    Saver* instance;
    CypHandle programId;
};

bool IsBlank(const char* name) {
    return static_cast<uint8_t>(name[0]) <= ' ';
}

Status CheckInputs(Saver& instance) {
    const char* const device = Terminated(instance.DeviceName);
    const char* const file = Terminated(instance.FileName);
    const TraceRef trace = TraceConfig::FromIdent(instance.Ident);
    if (!trace) return TRC_E_INVALID_IDENT;
    if (IsBlank(device) || IsBlank(file)) return TRC_E_INVALID_ARG;
    return trace->samples().empty() ? TRC_E_NO_DATA : TRC_OK;
}

/// Releases `semaphore`, unless that is 0, once it has its own copy of the inputs or has failed to make one.
Status WriteCsv(Saver& instance, RtkIdent semaphore) {
    bool released = false;
    const auto release = [&] {
        if (semaphore != 0 && !std::exchange(released, true)) RtkReleaseSemaphore(semaphore);
    };
    const Status status = NoMemoryAsStatus([&] {
        const TraceRef trace = TraceConfig::FromIdent(instance.Ident);
        const std::string device = Terminated(instance.DeviceName);
        const std::string name = Terminated(instance.FileName);
        const CsvFormat format = CsvFormat::From(instance.ColumnSeparator[0], instance.DecimalMark[0]);
        release();
        return trace ? WriteCsvFiles(*trace, device, name, format) : TRC_E_INVALID_IDENT;
    });
    release();
    return status;
}

void _BkgndWriteCsv(void* argument, RtkIdent started) {
    const auto [instance, programId] = *static_cast<const WriterArguments*>(argument);
    cypAttach(programId);
    FubExecute::Finish(instance->Internal, WriteCsv(*instance, started));
    cypDetach(programId);
}

/// Runs in the background task, which must go on with the next job whatever happens here.
void DelegateWriteCsv(Saver& instance, CypHandle programId) {
    instance.Internal.Status = TRC_PENDING;
    WriterArguments arguments{&instance, programId};
    const Status status = StartWriterTask(_BkgndWriteCsv, &arguments);
    if (!Failed(status)) return;
    if (status == TRC_E_UNEXPECTED) LogTraceIssue(TRC_E_UNEXPECTED, "Unexpected error in 'DelegateWriteCsv'");
    FubExecute::Finish(instance.Internal, status);
}

void ImplQvTraceDataSaveCsv(void* block, CypHandle programId) {
    Saver& instance = *static_cast<Saver*>(block);
    if (const Status status = CheckInputs(instance); Failed(status)) {
        FubExecute::Finish(instance.Internal, status);
    } else if (programId == 0) {
        FubExecute::Finish(instance.Internal, WriteCsv(instance, 0));
    } else {
        DelegateWriteCsv(instance, programId);
    }
}

}  // namespace

void QvTraceDataSaveCsv(QvTraceDataSaveCsvType* instance) {
    FubExecute::Run(instance, ImplQvTraceDataSaveCsv);
}
