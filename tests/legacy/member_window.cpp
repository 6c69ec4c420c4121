#include "member_window.h"

#include <algorithm>
#include <cstring>

#include "velunpack/velunpack.h"

namespace legacy_test {

platform::LRESULT MemberWindow::WndProc(platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) {
    if (msg == UM_PROGRESS) {
        ++progressMessages;
        return 0;
    }
    if (msg != UM_READBLOCK && msg != UM_WRITEBLOCK) return 0;
    IOBLOCK& io = *IoBlockFrom(lParam);
    const std::size_t requested = io.cbRequested > 0 ? static_cast<std::size_t>(io.cbRequested) : 0;
    if (msg == UM_READBLOCK) {
        std::size_t n = std::min(requested, input_.size() - bytesRead);
        if (readPiece) n = std::min(n, readPiece);
        std::memcpy(io.lpBuffer, input_.data() + bytesRead, n);
        bytesRead += n;
        io.cbDone = static_cast<std::int32_t>(n);
        return 0;
    }
    ++writes;
    if (shortWriteSeen && requested > 0) ++writesWithData;
    std::size_t n = requested;
    if (writes == shortWriteAt && n > 0) {
        --n;
        shortWriteSeen = true;
    }
    output.insert(output.end(), io.lpBuffer, io.lpBuffer + n);
    io.cbDone = static_cast<std::int32_t>(n);
    return 0;
}

Expansion Expand(MemberWindow& window, std::size_t packedSize, const MemberCall& call) {
    Expansion e;
    e.result = EXTRACT(&window, 3, 4, call.packedSize >= 0 ? call.packedSize : static_cast<std::int32_t>(packedSize),
                       call.unpackedSize, &e.crc, call.method, call.flags, 1, nullptr);
    e.output = window.output;
    e.bytesRead = window.bytesRead;
    return e;
}

Expansion Expand(const std::vector<std::uint8_t>& packed, const MemberCall& call) {
    MemberWindow window(packed);
    return Expand(window, packed.size(), call);
}

std::uint32_t Crc32(const std::vector<std::uint8_t>& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : data) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

}  // namespace legacy_test
