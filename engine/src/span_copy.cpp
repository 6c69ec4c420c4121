// Copies into a spanned archive: plain reads from the source, spanned writes.
#include <algorithm>

#include "engine/zip_file.h"

namespace engine {

bool TZipFile::SpanCopy(HFILE& dst, HFILE src, std::uint64_t count) {
    std::uint64_t left = count;
    while (left > 0) {
        const long piece = static_cast<long>(std::min<std::uint64_t>(left, kCopyBufferSize));
        const long got = _hread(src, CopyBuffer.data(), piece);
        if (got <= 0) return false;  // the source ended before the count
        if (SpanWrite(dst, CopyBuffer.data(), got) != got) return false;
        left -= static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace engine
