// The two conversions: an archive into a self-extracting program, and a
// self-extracting program back into the archive it carries.
#pragma once

#include <string>

#include "stub_location.h"

namespace sfx {

struct ConversionResult {
    bool ok = false;
    std::string output;   // the file written
    std::string message;  // the reason of a failure, or a note on success
};

// Writes FOLDER/NAME.exe (NAME for a Linux program): the stub followed by the
// archive, every offset counting from the start of the program. An input that
// already carries a program in front of its archive gets the new one instead;
// an empty archive is refused.
ConversionResult MakeSelfExtractor(const std::string& archive, const std::string& folder, StubKind stub);

// Writes FOLDER/NAME.zip: the archive without the program, offsets counting from
// its own start again; byte for byte the archive the program was made from.
ConversionResult RestoreArchive(const std::string& program, const std::string& folder);

// The output names: the input's title with its own extension replaced.
std::string SelfExtractorName(const std::string& archive, bool forLinux);
std::string RestoredArchiveName(const std::string& program);

}  // namespace sfx
