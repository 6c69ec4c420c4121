// The methods that stand on other libraries (bzip2 12, LZMA 14, zstd 93, xz 95)
// behind EXTRACT: members made by those libraries' own compressors expand
// exactly, in whole blocks; damaged, cut and oversized members end cleanly with a
// CRC that shows it; a hostile LZMA header cannot claim a huge dictionary.
#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zstd.h>

#include <stdexcept>
#include <string>

#include "member_window.h"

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
        EXPECT_EQ(out.result, 0);
        EXPECT_NE(out.crc, crc) << c.name << " cut at " << cut;
        EXPECT_LE(w.output.size(), data.size());
    }
    // Flipped bytes in the middle.
    for (std::size_t at : {member.size() / 4, member.size() / 2}) {
        Bytes bad = member;
        bad[at] ^= 0x5A;
        MemberWindow w(bad);
        const auto out = RunMember(bad, data.size(), c.method, c.flags, w);
        EXPECT_EQ(out.result, 0);
        EXPECT_NE(out.crc, crc) << c.name << " flipped at " << at;
    }
    // An entry that claims less than the member holds gets exactly what it claims.
    MemberWindow w(member);
    RunMember(member, 1000, c.method, c.flags, w);
    EXPECT_TRUE(w.output == Bytes(data.begin(), data.begin() + 1000)) << c.name << " gave " << w.output.size();
}

INSTANTIATE_TEST_SUITE_P(
    Methods, LibraryMethods,
    ::testing::Values(MethodCase{"bzip2", 12, 0, Bzip2},
                      MethodCase{"lzma_with_end_marker", 14, 2, [](const Bytes& d) { return Lzma(d, true); }},
                      MethodCase{"lzma_without_end_marker", 14, 0, [](const Bytes& d) { return Lzma(d, false); }},
                      MethodCase{"zstd", 93, 0, Zstd}, MethodCase{"xz", 95, 0, Xz}),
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

TEST(LibraryMethods, AZstdFrameAskingForAnOversizedWindowIsRefused) {
    // A frame header that declares a 2 GiB window (window descriptor exponent 21).
    const Bytes data = TextCorpus(3000, 4);
    Bytes member = Zstd(data);
    ASSERT_GE(member.size(), 6u);
    // Frame header descriptor: no single-segment flag, so a window byte follows.
    member[4] = 0x00;
    member.insert(member.begin() + 5, static_cast<std::uint8_t>(21 << 3));
    MemberWindow w(member);
    const auto out = RunMember(member, data.size(), 93, 0, w);
    EXPECT_EQ(out.result, 0);
    EXPECT_NE(out.crc, Crc32Of(data));
    EXPECT_TRUE(w.output.empty());
}

}  // namespace
}  // namespace unpack_test
