// Feeds arbitrary members to EXTRACT, for every method the library knows.
// Input: a 8-byte prologue, the password, then the member's bytes.
//   [0] method (0..8 most of the time, any byte otherwise)  [1] flags
//   [2] password length (mod 16)  [3..5] declared size (up to 1 MiB)
//   [6] cbPacked adjustment (0: exact; odd: fewer bytes; even: more than there are)
//   [7] read size limit in units of 97 bytes (0: whole blocks)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support/memory_source.h"
#include "platform/msgbox.h"
#include "velunpack/velunpack.h"

namespace {

class FuzzWindow : public platform::MessageWindow {
public:
    FuzzWindow(const std::uint8_t* data, std::size_t size, std::size_t chunk) : input_(data, size, chunk) {}
    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) override {
        IOBLOCK* io = IoBlockFrom(lParam);
        if (msg == UM_READBLOCK) {
            if (io->cbRequested < 0 || io->cbRequested > 30720) __builtin_trap();
            input_.Serve(*io);
        } else if (msg == UM_WRITEBLOCK) {
            if (io->cbRequested <= 0 || io->cbRequested > 30720) __builtin_trap();
            written_ += static_cast<std::size_t>(io->cbRequested);
            sink_ ^= io->lpBuffer[0] ^ io->lpBuffer[io->cbRequested - 1];  // the whole block must be readable
            io->cbDone = io->cbRequested;
        } else if (msg == UM_PROGRESS) {
            if (wParam > 100) __builtin_trap();
        }
        return 0;
    }
    std::size_t written_ = 0;
    std::uint8_t sink_ = 0;

private:
    fuzz_support::MemorySource input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const std::uint8_t method = data[0] < 234 ? data[0] % 9 : data[0];
    const std::uint16_t flags = data[1];
    const std::size_t passwordLength = std::min<std::size_t>(data[2] % 16, size - 8);
    const std::int32_t declared = (data[3] | data[4] << 8 | data[5] << 16) & 0xFFFFF;
    const std::uint8_t adjust = data[6];
    const std::size_t chunk = data[7] ? data[7] * std::size_t{97} : 30720;
    const std::string password(reinterpret_cast<const char*>(data + 8), passwordLength);
    const std::uint8_t* member = data + 8 + passwordLength;
    const std::size_t memberSize = size - 8 - passwordLength;

    std::int64_t packed = static_cast<std::int64_t>(memberSize);
    if (adjust & 1) packed -= adjust;
    else packed += adjust;
    FuzzWindow window(member, memberSize, chunk);
    std::uint32_t crc = 0;
    const std::int16_t result = EXTRACT(&window, 3, 4, static_cast<std::int32_t>(packed), declared, &crc, method,
                                        flags, 1, password.c_str());
    // Damage is any other result; no short writes here, and never busy.
    if (result == VELUNPACK_NOTHING_DONE || result == VELUNPACK_SHORT_WRITE) __builtin_trap();
    if (window.written_ > static_cast<std::size_t>(declared)) __builtin_trap();  // never past the declared size
    return 0;
}
