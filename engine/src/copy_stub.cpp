// The executable part in front of a self-extracting archive's data.
#include <cstring>

#include "ascii_case.h"
#include "write_support.h"

namespace engine {

// A Windows program (its name ends in EXE) or a Linux program (it starts with
// the ELF mark and has no extension to tell it by): either way the archive's
// data follow a program that every rewrite must keep.
bool TZipFile::SelfExtractingFile(const std::string& name) {
    if (EndsInExe(name)) return true;
    HFILE file = _lopen(name, OF_READ);
    if (file == HFILE_ERROR) return false;
    char mark[4] = {};
    const bool elf = _hread(file, mark, 4) == 4 && std::memcmp(mark, "\x7F" "ELF", 4) == 0;
    _lclose(file);
    return elf;
}

bool TZipFile::CopyStub(HFILE archive, HFILE dst) {
    if (!IsSfx) return true;
    std::uint64_t length = Catalogue.Empty() ? EndRecord.centralDirectoryOffset : SfxLength;
    if (_llseek(archive, 0, FILE_BEGIN) != 0) return false;
    return CopyBytes(archive, dst, length, CopyBuffer) == CopyResult::Ok;
}

}  // namespace engine
