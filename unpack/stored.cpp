// Method 0: the member's bytes are the file's bytes.
#include <cstddef>

#include "member_io.h"

namespace velunpack {

int CopyStored() {
    for (;;) {
        if (WriteFailed()) return kDecodeWriteFailed;  // the copy stops at once
        const std::uint8_t* data = nullptr;
        const std::size_t n = ReadBytes(&data, kBlockSize);
        if (n == 0) return kDecodeOk;
        if (!PutBytes(data, n)) return kDecodeOutputLimit;
    }
}

}  // namespace velunpack
