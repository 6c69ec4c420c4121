// An entry of 4 GiB and more through the real decompression library: a hole in
// a sparse file stands for the data, so nothing is written to the disk, but
// the 4 GiB are read, which takes seconds (and far longer under the sanitizers).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include "engine/zip_file.h"
#include "platform/scripted_responder.h"
#include "test_support/scratch_dir.h"
#include "velunpack/velunpack.h"

namespace {

constexpr std::uint64_t kFourGiB = 1ull << 32;

// The CRC of `n` zero bytes, from zlib (the peer) by doubling.
std::uint32_t ZerosCrc(std::uint64_t n) {
    uLong crc = 0, power = crc32(0, reinterpret_cast<const Bytef*>(""), 1);
    for (std::uint64_t length = 1; n; length *= 2, n >>= 1) {
        if (n & 1) crc = crc32_combine(crc, power, static_cast<z_off_t>(length));
        power = crc32_combine(power, power, static_cast<z_off_t>(length));
    }
    return static_cast<std::uint32_t>(crc);
}

// A stored member of 4 GiB and 10 zero bytes (a hole in a sparse file, so
// nothing is written to the disk) declared 5 bytes shorter once expanded: the
// library is told neither size; the read stops at the member's end, the output
// at the declared size (the CRC is that of what was taken) and the member is
// damaged, as a classic entry that expands to more than its size is.
TEST(WideMember, AMemberOf4GiBIsReadToItsEndAndCutAtItsSize) {
    platform::ScriptedResponder user([](const std::string& what) { ADD_FAILURE() << what; });
    test_support::ScratchDir dir;
    engine::TZipFile zip;
    const std::uint64_t packed = kFourGiB + 10;
    const std::string path = dir.file("sparse.bin");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(packed)), 0);
    ASSERT_EQ(::lseek(fd, 0, SEEK_END), static_cast<off_t>(packed));
    ASSERT_EQ(::write(fd, "TRAILER", 7), 7);
    ::close(fd);

    HFILE in = _lopen(path, OF_READ);
    std::uint32_t crc = 0;
    EXPECT_FALSE(zip.Expand(in, 0, packed, packed - 5, 0, 0, crc, ""));
    EXPECT_EQ(zip.LastDecode.result, VELUNPACK_LONG_OUTPUT);
    EXPECT_EQ(crc, ZerosCrc(packed - 5));
    EXPECT_EQ(static_cast<std::uint64_t>(_llseek(in, 0, FILE_CURRENT)), packed) << "the trailer stays unread";
    EXPECT_FALSE(zip.Dialog->Wide.Active());
    _lclose(in);
}

}  // namespace
