#include "memory_window.h"

#include <algorithm>
#include <cstring>

namespace packtest {

platform::LRESULT MemoryWindow::WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) {
    if (msg == UM_PROGRESS) {
        requests.push_back({msg, 0, 0, 0, wParam});
        progress.push_back(static_cast<unsigned>(wParam));
        if (onProgress) onProgress();
        return 0;
    }
    IOBLOCK* io = IoBlockFrom(lParam);
    if (msg == UM_READBLOCK) {
        if (!firstBuffer_) firstBuffer_ = io->lpBuffer;
        requests.push_back({msg, io->hFile, io->cbRequested,
                            static_cast<std::uint64_t>(io->lpBuffer - firstBuffer_), 0});
        if (failAfterReads >= 0 && reads_ >= failAfterReads) {
            io->cbDone = -1;
            return 0;
        }
        std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(io->cbRequested), maxChunk);
        std::size_t n;
        if (generator) {
            n = generator(io->lpBuffer, want);
        } else {
            n = std::min(want, input_.size() - readPos_);
            if (n) std::memcpy(io->lpBuffer, input_.data() + readPos_, n);
            readPos_ += n;
        }
        if (n) ++reads_;
        io->cbDone = static_cast<std::int32_t>(n) + (n ? overDeliver : 0);
        return 0;
    }
    if (msg == UM_WRITEBLOCK) {
        requests.push_back({msg, io->hFile, io->cbRequested, 0, 0});
        writeSizes.push_back(io->cbRequested);
        bytesWritten += static_cast<std::uint64_t>(io->cbRequested);
        if (keepOutput) {
            if (handleOrder_.empty() || handleOrder_.back() != io->hFile) handleOrder_.push_back(io->hFile);
            auto& out = output[io->hFile];
            out.insert(out.end(), io->lpBuffer, io->lpBuffer + io->cbRequested);
        }
        io->cbDone = io->cbRequested;
        if (++writes_ == switchAfterWrites) io->hFile = newHandle;
        return 0;
    }
    return 0;
}

std::vector<std::uint8_t> MemoryWindow::AllOutput() const {
    std::vector<std::uint8_t> all;
    for (std::int32_t h : handleOrder_) {
        const auto& part = output.at(h);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace packtest
