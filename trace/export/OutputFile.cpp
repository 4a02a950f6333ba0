/*
 * Create, write and close go through UntilDone; check logs the cause of a failure and hands back
 * one common status.
 */
#include "trace/export/OutputFile.h"

#include <tuple>

#include "trace/export/WriterTask.h"
#include "trace/support/Logbook.h"

using KX::Core::UntilDone;

Status OutputFile::create() {
    // There may be no old file, so only the status of create counts.
    std::ignore = KX::Core::DevFile::DeleteFile(file_.deviceName(), file_.fileName());
    return check("Opening", UntilDone([this] { return file_.create(); }));
}

Status OutputFile::write(std::string_view line) {
    if (IsExportCancelled()) return check("Writing", TRC_E_WRONG_STATE);
    return check("Writing", UntilDone([&] { return file_.write(line.data(), line.size(), nullptr); }));
}

Status OutputFile::close(Status status) {
    // Closes after an earlier failure too, but then returns that one without a second log entry.
    const Status closed = UntilDone([this] { return file_.__close(); });
    return Failed(status) ? status : check("Writing", closed);
}

Status OutputFile::check(const char* step, Status status) const {
    if (!Failed(status)) return TRC_OK;
    LogTraceIssue(TRC_E_FILE_IO, "%s: %s '%s' failed (error=%u)", exporter_, step, file_.fileName(), CodeOf(status));
    return TRC_E_FILE_IO;
}
