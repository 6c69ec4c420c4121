// Unreduce: ZIP methods 2 to 5 (reduced with factor 1 to 4). Each byte of an
// intermediate stream is coded through the follower set of the byte before it;
// that stream holds literals and (length, distance) copies escaped by 144.
#include <cstdint>

#include "member_io.h"
#include "sliding_window.h"

namespace velunpack {

namespace {

constexpr std::uint32_t kWindowSize = 16384;
constexpr int kSetStride = 64;     // 63 followers, then the set's count
constexpr int kSetCountAt = 63;
constexpr std::uint8_t kEscape = 144;

// Bits least significant first through the shared bit buffer. False when the
// input has fewer than k bits left: the member's data ends there.
bool TakeBits(BitBuffer& in, int k, std::uint32_t& value) {
    if (in.count < k) FillBitBuffer();
    if (in.count < k) return false;
    value = in.bits & ((1u << k) - 1);
    in.bits >>= k;
    in.count -= k;
    return true;
}

// Bits that index a follower set of n entries (n from 1 to 63).
int IndexBits(int n) {
    int bits = 1;
    while ((1 << bits) < n) ++bits;
    return bits;
}

// The follower sets, read for the byte values 255 down to 0.
bool ReadFollowerSets(BitBuffer& in, std::uint8_t* sets) {
    for (int value = 255; value >= 0; --value) {
        std::uint8_t* set = sets + value * kSetStride;
        std::uint32_t n;
        if (!TakeBits(in, 6, n)) return false;
        set[kSetCountAt] = static_cast<std::uint8_t>(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t byte;
            if (!TakeBits(in, 8, byte)) return false;
            set[i] = static_cast<std::uint8_t>(byte);
        }
    }
    return true;
}

}  // namespace

int Unreduce(int factor) {
    if (factor < 1 || factor > 4) return kDecodeBadData;
    const std::uint32_t lengthMask = 0xFFu >> factor;
    const int distanceShift = 8 - factor;
    const std::uint32_t distanceMask = (1u << factor) - 1;

    std::uint8_t* sets = WorkArea() + kWindowSize;
    BitBuffer& in = Bits();
    if (!ReadFollowerSets(in, sets)) return kDecodeInputEnded;

    SlidingWindow<kWindowSize> window(WorkArea());
    // A damaged or cut member still hands over what it decoded: the caller's CRC
    // check reports it, and the bytes before the damage are not lost.
    auto stop = [&window](int status) {
        window.Finish();
        return status;
    };
    enum { kPlain, kAfterEscape, kExtraLength, kDistance } state = kPlain;
    std::uint32_t last = 0, v = 0, length = 0;

    // Counted in 64 bits: a 32-bit declared size may be anything up to 4 GiB.
    std::int64_t remaining = DeclaredUnpackedSize();
    while (remaining > 0) {
        const std::uint8_t* set = sets + last * kSetStride;
        const int n = set[kSetCountAt];
        std::uint32_t x, flag;
        if (n == 0) {
            if (!TakeBits(in, 8, x)) return stop(kDecodeInputEnded);
        } else {
            if (!TakeBits(in, 1, flag)) return stop(kDecodeInputEnded);
            if (flag) {
                if (!TakeBits(in, 8, x)) return stop(kDecodeInputEnded);
            } else {
                std::uint32_t index;
                if (!TakeBits(in, IndexBits(n), index)) return stop(kDecodeInputEnded);
                // An index past the set would read bytes no set description gave.
                if (index >= static_cast<std::uint32_t>(n)) return stop(kDecodeBadData);
                x = set[index];
            }
        }
        last = x;

        bool ok = true;
        switch (state) {
        case kPlain:
            if (x == kEscape) {
                state = kAfterEscape;
            } else {
                ok = window.Put(static_cast<std::uint8_t>(x));
                remaining -= 1;
            }
            break;
        case kAfterEscape:
            if (x == 0) {
                ok = window.Put(kEscape);
                remaining -= 1;
                state = kPlain;
            } else {
                v = x;
                length = v & lengthMask;
                state = length == lengthMask ? kExtraLength : kDistance;
            }
            break;
        case kExtraLength:
            length += x;
            state = kDistance;
            break;
        case kDistance: {
            const std::uint32_t distance = ((v >> distanceShift) & distanceMask) * 256 + x + 1;
            ok = window.Copy(distance, length + 3);
            remaining -= length + 3;
            state = kPlain;
            break;
        }
        }
        // A short write or a member decoding past its declared size ends it here.
        if (!ok || WriteFailed()) return WriteFailed() ? kDecodeWriteFailed : kDecodeOutputLimit;
    }
    return window.Finish() ? kDecodeOk : (WriteFailed() ? kDecodeWriteFailed : kDecodeOutputLimit);
}

}  // namespace velunpack
