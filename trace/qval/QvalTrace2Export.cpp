// "SaveData": a task of its own packs the CSV files into an archive and writes the legacy chart file beside it.
#include <mutex>
#include <tuple>

#include "platform/archive.h"
#include "trace/config/FileDevice.h"
#include "trace/export/LegacyChart.h"
#include "trace/export/WriterTask.h"
#include "trace/qval/QvalTrace2.h"
#include "trace/support/DevFile.h"
#include "trace/support/Logbook.h"
#include "trace/support/NoMemory.h"

namespace QvTrace2 {
namespace {

using KX::Core::RunFileBlock;

constexpr const char* WorkFolder = "tmp";

enum ExportArgument { ColumnSeparator, DecimalMark };

std::string FolderOf(const std::string& name) {
    return std::string(WorkFolder) + '/' + name;
}

std::string CsvPathOf(const std::string& name) {
    return FolderOf(name) + '/' + name;
}

/// The name comes from outside, and must lead to no other place than the export's own. The CSV block cuts the path of
/// its files to its field, which must still hold the folder and a character of the files' own name.
bool IsUsableName(const std::string& name) {
    constexpr size_t PathField = QVTRACE_PATH_SIZE - 1;
    return name.find_first_of("/\\") == std::string::npos && name != "." && name != ".." &&
           FolderOf(name).size() + 1 < PathField;
}

char FirstCharacterOf(const char* text, char fallback) {
    return text != nullptr ? text[0] : fallback;
}

Status CheckIo(const char* function, Status status) {
    if (!Failed(status)) return TRC_OK;
    LogTraceIssue(TRC_E_FILE_IO, "SaveData: IO-function '%s' failed (error=%u)", function, CodeOf(status));
    return TRC_E_FILE_IO;
}

Status CreateFolder(const std::string& device, const std::string& folder) {
    DirBlock block{{}, device.c_str(), folder.c_str()};
    return CheckIo("DirCreate", RunFileBlock(DirCreate, block));
}

/// Usually fails before an export, when there is no work folder.
Status DeleteFolder(const std::string& device) {
    DirBlock block{{}, device.c_str(), WorkFolder};
    return RunFileBlock(DirDeleteEx, block);
}

Status PackFolder(const std::string& device, const std::string& folder, const std::string& archive) {
    ZipArchiveBlock block{{}, device.c_str(), folder.c_str(), device.c_str(), archive.c_str()};
    return CheckIo("zipArchive", RunFileBlock(zipArchive, block));
}

}  // namespace

/// The writer task's copy of what was asked for. It works without the object's lock, so front ends are not held up.
struct QvalImpl::Export {
    QvalImpl& object;
    std::string name;
    char separator;
    char decimalMark;

    /// Running out of memory ends it like any other failure, and the work folder goes once files may be in it.
    Status exportData() const {
        std::string device;
        Status status = NoMemoryAsStatus([&] {
            device = GetDefaultFileDevice();
            return device.empty() ? TRC_E_UNEXPECTED : TRC_OK;
        });
        if (Failed(status)) return status;
        // A folder that this cannot clear away makes creating it fail, so no stale file gets into the archive.
        std::ignore = DeleteFolder(device);
        status = NoMemoryAsStatus([&] { return createFolders(device); });
        if (Failed(status)) return status;
        status = NoMemoryAsStatus([&] { return writeFiles(device); });
        // A work folder that stays changes nothing of what the export made: it is only noted, and the next export
        // clears it away before it starts.
        std::ignore = CheckIo("DirDeleteEx", DeleteFolder(device));
        return status;
    }

    Status createFolders(const std::string& device) const {
        const Status status = CreateFolder(device, WorkFolder);
        return Failed(status) ? status : CreateFolder(device, FolderOf(name));
    }

    Status writeFiles(const std::string& device) const {
        const uint32_t ident = finishedRecording();
        Status status = ident != 0 ? exportCsv(ident, device) : TRC_E_INVALID_STATE;
        if (!Failed(status)) status = QvTraceDataSaveLegacyCsv(ident, device.c_str(), (name + "_wq.csv").c_str());
        if (!Failed(status)) status = PackFolder(device, FolderOf(name), name + ".tar.gz");
        return status;
    }

    /// Its Ident, or 0. It stays, since "Reset" is refused during an export.
    uint32_t finishedRecording() const {
        const std::lock_guard lock(object.lock_);
        object.blocks_.refresh();
        const QvTraceRecorderType& recorder = object.blocks_.recorder();
        return recorder.DataAvailable ? recorder.DataIdent : 0;
    }

    Status exportCsv(uint32_t ident, const std::string& device) const {
        QvTraceDataSaveCsvType block{
            .Ident = ident, .ColumnSeparator = {separator}, .DecimalMark = {decimalMark}, .Execute = 1};
        CopyText(block.DeviceName, device);
        CopyText(block.FileName, CsvPathOf(name));
        QvTraceDataSaveCsv(&block);
        return block.StatusID;
    }
};

Status QvalImpl::saveData(QvalArguments arguments) {
    if (exporting_ || InCyclicContext()) {
        LogTraceIssue(TRC_E_INVALID_STATE, "%s: %s", "SaveData", "currently not possible");
        return TRC_E_INVALID_STATE;
    }
    if (!IsUsableName(config_.recordedDataName)) {
        LogOutcome("SaveData", TRC_E_INVALID_ARG);
        return TRC_E_INVALID_ARG;
    }
    Export request{*this, config_.recordedDataName, FirstCharacterOf(arguments.text(ColumnSeparator), ','),
                   FirstCharacterOf(arguments.text(DecimalMark), '.')};
    exporting_ = true;
    const Status status = StartWriterTask(_BkgndExportCsv, &request);
    if (!Failed(status)) return TRC_PENDING;
    exporting_ = false;
    if (status == TRC_E_UNEXPECTED) LogTraceIssue(TRC_E_UNEXPECTED, "Unexpected error in 'QvalImpl::saveData'");
    return status;
}

void QvalImpl::_BkgndExportCsv(void* parameters, RtkIdent started) {
    const Export request = std::move(*static_cast<Export*>(parameters));
    RtkReleaseSemaphore(started);
    const Status status = request.exportData();
    request.object.exporting_ = false;  // First, so that whoever reads the entry can go on at once.
    LogOutcome("SaveData", status);
}

}  // namespace QvTrace2
