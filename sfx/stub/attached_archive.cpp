/*
 * Opens the running program's own file as a byte source and reads the archive layout from it,
 * reporting any failure itself so that callers only have to return their exit status.
 */
#include "attached_archive.h"

#include "sfx/console.h"
#include "sfx/file_source.h"
#include "sfx/target_folder.h"

namespace sfx {

bool OpenAttachedArchive(const std::string& program, AttachedArchive& archive) {
    std::string reason;
    archive.source = OpenFileSource(OwnProgramFile(), reason);
    if (!archive.source) {
        console::Error(program + ": cannot read the program's own file: " + reason + "\n");
        return false;
    }
    const LayoutResult read = ReadLayout(*archive.source, archive.layout);
    if (read.ok()) return true;
    // Without an end record there is no archive to describe, so this case gets its own wording.
    if (read.error == LayoutError::kNoEndRecord)
        console::Error(program + ": no archive found in this program (a download may have been cut short)\n");
    else
        console::Error(program + ": " + DescribeLayoutError(read, archive.layout) + "\n");
    return false;
}

}  // namespace sfx
