// Bytes held in memory as a ByteSource (archives built by tests and fuzzers).
#pragma once

#include <cstring>
#include <string>

#include "sfx/zip_layout.h"

namespace sfx {

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(std::uint64_t offset, void* data, std::size_t size) override {
        if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
        if (size > 0) std::memcpy(data, bytes_.data() + offset, size);
        return true;
    }

private:
    std::string bytes_;
};

}  // namespace sfx
