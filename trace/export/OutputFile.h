// A text file of an export. It waits while the file system is busy, and logs what fails.
#pragma once

#include <string_view>

#include "trace/support/DevFile.h"

/// Every failure is TRC_E_FILE_IO.
class OutputFile {
public:
    /// `exporter` opens the logbook texts.
    OutputFile(const char* exporter, const char* device, const char* name)
        : exporter_(exporter), file_(device, name, KX::Core::DevFile::DefaultBufferSize) {}

    /// Replaces a file of the same name.
    Status create();
    Status write(std::string_view line);
    /// Returns `status` when that is a failure already: a file that does not close may lack what was written to it.
    Status close(Status status);

private:
    Status check(const char* step, Status status) const;

    const char* exporter_;
    KX::Core::DevFile file_;
};
