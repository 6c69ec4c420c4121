// The executable part in front of a self-extracting archive's data.
#include "write_support.h"

namespace engine {

bool TZipFile::CopyStub(HFILE archive, HFILE dst) {
    if (!IsSfx) return true;
    std::uint64_t length = Catalogue.Empty() ? EndRecord.centralDirectoryOffset : SfxLength;
    if (_llseek(archive, 0, FILE_BEGIN) != 0) return false;
    return CopyBytes(archive, dst, length, CopyBuffer) == CopyResult::Ok;
}

}  // namespace engine
