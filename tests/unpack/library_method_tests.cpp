// The methods that stand on other libraries (bzip2 12, LZMA 14, zstd 93, xz 95)
// behind EXTRACT: members made by those libraries' own compressors expand
// exactly, in whole blocks; damaged, cut, padded and oversized members end
// cleanly with a result that names the fault; a hostile header cannot make the
// decoder take more memory than the entry can fill.
#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zstd.h>

#include <stdexcept>
#include <string>

#include "member_window.h"
#include "velunpack/velunpack.h"

namespace unpack_test {
namespace {

Bytes Bzip2(const Bytes& data) {
    Bytes out(data.size() + data.size() / 4 + 1024);
    auto size = static_cast<unsigned>(out.size());
    char none = 0;  // the library refuses a null source, even of no bytes
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                 data.empty() ? &none : const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                 static_cast<unsigned>(data.size()), 9, 0, 0) != BZ_OK)
        throw std::runtime_error("bzip2");
    out.resize(size);
    return out;
}

Bytes Zstd(const Bytes& data) {
    Bytes out(ZSTD_compressBound(data.size()));
    const std::size_t size = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 9);
    if (ZSTD_isError(size)) throw std::runtime_error("zstd");
    out.resize(size);
    return out;
}

Bytes Xz(const Bytes& data) {
    Bytes out(lzma_stream_buffer_bound(data.size()));
    std::size_t pos = 0;
    if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, data.data(), data.size(), out.data(), &pos,
                                out.size()) != LZMA_OK)
        throw std::runtime_error("xz");
    out.resize(pos);
    return out;
}

// The ZIP form of LZMA: encoder version, properties length, properties, then the
// raw stream, with or without its end marker.
Bytes Lzma(const Bytes& data, bool endMarker) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_filter filters[2] = {{endMarker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &options},
                              {LZMA_VLI_UNKNOWN, nullptr}};
    if (!endMarker) {
        options.ext_flags = 0;
        lzma_set_ext_size(options, data.size());
    }
    Bytes out(9 + data.size() + data.size() / 2 + 1024);
    out[0] = 9;
    out[1] = 20;
    out[2] = 5;
    out[3] = 0;
    lzma_filter propsFilter{LZMA_FILTER_LZMA1, &options};
    if (lzma_properties_encode(&propsFilter, out.data() + 4) != LZMA_OK) throw std::runtime_error("lzma props");
    std::size_t pos = 9;
    if (lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), out.data(), &pos, out.size()) != LZMA_OK)
        throw std::runtime_error("lzma");
    out.resize(pos);
    return out;
}

struct MethodCase {
    const char* name;
    std::uint16_t method;
    std::uint16_t flags;
    Bytes (*pack)(const Bytes&);
    // Results for bytes after the end of the stream and for an entry that
    // declares more or less than the stream holds: streams of frames take what
    // follows for another, which is no valid one (or a cut one); LZMA is told
    // the size, so a stream that goes past it is invalid, and one without its
    // end marker waits for data that never comes.
    std::int16_t bytesAfterTheEnd;
    std::int16_t declaredTooLarge;
    std::int16_t declaredTooSmall;
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

ExtractOutcome RunMember(const Bytes& member, std::size_t declared, std::uint16_t method, std::uint16_t flags,
                   MemberWindow& w) {
    MemberCall call;
    call.method = method;
    call.flags = flags;
    call.cbUnpacked = static_cast<std::int32_t>(declared);
    return Extract(w, member.size(), call);
}

class LibraryMethods : public ::testing::TestWithParam<MethodCase> {};

TEST_P(LibraryMethods, ExpandExactlyInWholeBlocks) {
    const MethodCase& c = GetParam();
    const Bytes corpora[] = {TextCorpus(400000), BinaryCorpus(90000), RandomCorpus(70000), Bytes{'x'}, Bytes{}};
    for (const Bytes& data : corpora) {
        const Bytes member = c.pack(data);
        MemberWindow w(member);
        const auto out = RunMember(member, data.size(), c.method, c.flags, w);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.crc, Crc32Of(data)) << c.name << " size " << data.size();
        EXPECT_TRUE(w.output == data) << c.name << " size " << data.size();
        for (std::size_t i = 0; i + 1 < w.writeSizes.size(); ++i) EXPECT_EQ(w.writeSizes[i], 30720) << c.name;
    }
}

TEST_P(LibraryMethods, DamagedCutAndOversizedMembersEndCleanly) {
    const MethodCase& c = GetParam();
    const Bytes data = TextCorpus(200000, 7);
    const Bytes member = c.pack(data);
    const std::uint32_t crc = Crc32Of(data);
    // Cut into the data: never the right CRC, never more than the entry holds.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{9}, member.size() / 3, member.size() * 2 / 3}) {
        const Bytes part(member.begin(), member.begin() + static_cast<std::ptrdiff_t>(cut));
        MemberWindow w(part);
        const auto out = RunMember(part, data.size(), c.method, c.flags, w);
        EXPECT_EQ(out.result, VELUNPACK_DATA_ENDED) << c.name << " cut at " << cut;
        EXPECT_NE(out.crc, crc) << c.name << " cut at " << cut;
        EXPECT_LE(w.output.size(), data.size());
    }
    // Flipped bytes in the middle.
    for (std::size_t at : {member.size() / 4, member.size() / 2}) {
        Bytes bad = member;
        bad[at] ^= 0x5A;
        MemberWindow w(bad);
        const auto out = RunMember(bad, data.size(), c.method, c.flags, w);
        EXPECT_NE(out.crc, crc) << c.name << " flipped at " << at;
    }
    // An entry that claims less than the member holds gets exactly what it claims.
    {
        MemberWindow w(member);
        EXPECT_EQ(RunMember(member, 1000, c.method, c.flags, w).result, c.declaredTooSmall) << c.name;
        EXPECT_TRUE(w.output == Bytes(data.begin(), data.begin() + 1000)) << c.name << " gave " << w.output.size();
    }
    // One that claims more, and compressed bytes after the stream's end.
    {
        MemberWindow w(member);
        EXPECT_EQ(RunMember(member, data.size() + 1, c.method, c.flags, w).result, c.declaredTooLarge) << c.name;
        Bytes padded = member;
        padded.insert(padded.end(), {0x50, 0x4B, 0x07, 0x08});
        MemberWindow after(padded);
        EXPECT_EQ(RunMember(padded, data.size(), c.method, c.flags, after).result, c.bytesAfterTheEnd) << c.name;
        EXPECT_TRUE(after.output == data) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Methods, LibraryMethods,
    ::testing::Values(MethodCase{"bzip2", 12, 0, Bzip2, VELUNPACK_DATA_LEFT, VELUNPACK_SHORT_OUTPUT,
                                 VELUNPACK_LONG_OUTPUT},
                      MethodCase{"lzma_with_end_marker", 14, 2, [](const Bytes& d) { return Lzma(d, true); },
                                 VELUNPACK_DATA_LEFT, VELUNPACK_BAD_DATA, VELUNPACK_BAD_DATA},
                      MethodCase{"lzma_without_end_marker", 14, 0, [](const Bytes& d) { return Lzma(d, false); },
                                 VELUNPACK_DATA_LEFT, VELUNPACK_DATA_ENDED, VELUNPACK_BAD_DATA},
                      MethodCase{"zstd", 93, 0, Zstd, VELUNPACK_BAD_DATA, VELUNPACK_SHORT_OUTPUT,
                                 VELUNPACK_LONG_OUTPUT},
                      MethodCase{"xz", 95, 0, Xz, VELUNPACK_DATA_ENDED, VELUNPACK_SHORT_OUTPUT,
                                 VELUNPACK_LONG_OUTPUT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryMethods, AnLzmaHeaderClaimingAHugeDictionaryStillDecodesSmallEntries) {
    // The largest dictionary the header can name, on a 5,000-byte entry: only what
    // the entry needs is set up.
    const Bytes data = TextCorpus(5000, 3);
    Bytes member = Lzma(data, true);
    for (int i = 5; i < 9; ++i) member[static_cast<std::size_t>(i)] = 0xFF;
    MemberWindow w(member);
    const auto out = RunMember(member, data.size(), 14, 2, w);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.crc, Crc32Of(data));
}

// A zstd frame of `data` whose header asks for a window of 2^log bytes (no
// single segment), the content size kept, so the decoder's buffer stays small.
Bytes ZstdWithWindow(const Bytes& data, unsigned log) {
    Bytes frame = Zstd(data);
    const std::uint8_t descriptor = frame.at(4);
    if (!(descriptor & 0x20) || (descriptor >> 6) == 0) throw std::runtime_error("zstd: no content size");
    frame[4] = static_cast<std::uint8_t>(descriptor & ~0x20);
    frame.insert(frame.begin() + 5, static_cast<std::uint8_t>((log - 10) << 3));
    return frame;
}

// An xz stream of `data` whose block header names a dictionary of `dictionaryByte`
// (the LZMA2 property byte: 34 is 512 MiB, 37 1.5 GiB), its CRC made good.
Bytes XzWithDictionary(const Bytes& data, std::uint8_t dictionaryByte) {
    Bytes stream = Xz(data);
    const std::size_t header = 12, headerSize = (std::size_t{stream.at(header)} + 1) * 4;
    const std::uint8_t flags = stream.at(header + 1);
    std::size_t at = header + 2;
    auto skipNumber = [&] {
        while (stream.at(at++) & 0x80) {
        }
    };
    if (flags & 0x40) skipNumber();
    if (flags & 0x80) skipNumber();
    if (stream.at(at) != 0x21 || stream.at(at + 1) != 1) throw std::runtime_error("xz: not one LZMA2 filter");
    stream[at + 2] = dictionaryByte;
    const auto crc = static_cast<std::uint32_t>(lzma_crc32(stream.data() + header, headerSize - 4, 0));
    for (std::size_t i = 0; i < 4; ++i)
        stream[header + headerSize - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return stream;
}

TEST(LibraryMethods, WindowsBeyondTheUsualLimitsDecodeWhereTheEntryCanFillLittleOfThem) {
    // Valid members (other tools decode them): only the part of the window the
    // entry's size can fill is ever touched.
    const Bytes data = TextCorpus(3000, 4);
    struct Case {
        const char* what;
        std::uint16_t method;
        Bytes member;
    } cases[] = {
        {"zstd, 256 MiB window", 93, ZstdWithWindow(data, 28)},
        {"zstd, 2 GiB window", 93, ZstdWithWindow(data, 31)},
        {"xz, 512 MiB dictionary", 95, XzWithDictionary(data, 34)},
        {"xz, 1.5 GiB dictionary", 95, XzWithDictionary(data, 37)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemberWindow w(c.member);
        const auto out = RunMember(c.member, data.size(), c.method, 0, w);
        EXPECT_EQ(out.result, VELUNPACK_DONE);
        EXPECT_EQ(out.crc, Crc32Of(data));
        EXPECT_TRUE(w.output == data);
    }
}

}  // namespace
}  // namespace unpack_test
