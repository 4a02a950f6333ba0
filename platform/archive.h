// The function block of the archive library. It is called like those of the file library.
#pragma once

#include "platform/files.h"

/// Packs all that a folder holds into a .tar.gz file, which replaces one of the same name.
struct ZipArchiveBlock : FileBlock {
    const char* source_device;
    const char* source_folder;
    const char* target_device;
    const char* archive;
};

extern "C" {
void zipArchive(ZipArchiveBlock* block);
}
