// The archive library. The host's tar does the packing.
#include "platform/archive.h"

#include "sim/kernel/service.h"
#include "sim/services/files.h"
#include "sim/services/host_program.h"

namespace sim {

extern "C" void zipArchive(ZipArchiveBlock* block) {
    const Files& files = service<Files>();
    files.run(__func__, *block, [&] {
        const auto folder = files.resolve(block->source_device, block->source_folder);
        const auto archive = files.resolve(block->target_device, block->archive);
        // A path that cannot be resolved is reported before a missing folder is looked for.
        if (!folder || !archive) return kFileErrorPath;
        if (!std::filesystem::is_directory(*folder)) return kFileErrorMissing;
        // Changing into the folder and packing "." keeps the entry names relative to it, and
        // sorting makes their order independent of the file system.
        return run_host_program({"tar", "--sort=name", "-czf", *archive, "-C", *folder, "."}) ? kFileOk : kFileErrorIo;
    });
}

}  // namespace sim
