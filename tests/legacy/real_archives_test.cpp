// Members made long ago by old tools (shrunk, reduced with every factor,
// imploded in all variants) expand to the bytes their CRCs describe.
#include <gtest/gtest.h>

#include <string>

#include "member_calls.h"
#include "test_support/host_files.h"
#include "test_support/zip_layout.h"

namespace legacy_test {
namespace {

struct SampleArchive {
    const char* file;
    int members;
};

class RealArchiveTest : public ::testing::TestWithParam<SampleArchive> {};

TEST_P(RealArchiveTest, EveryMemberMatchesItsCatalogueCrc) {
    const auto archive = test_support::ReadFile(std::string(LEGACY_TEST_DATA) + "/" + GetParam().file);
    const auto members = test_support::ReadZipMembers(archive);
    ASSERT_EQ(static_cast<int>(members.size()), GetParam().members);
    for (const test_support::ZipMember& m : members) {
        SCOPED_TRACE(m.name + " method " + std::to_string(m.method));
        const std::vector<std::uint8_t> packed = test_support::MemberData(archive, m);
        MemberCall call = CallFor(m.method, static_cast<std::int32_t>(m.unpackedSize), m.flags);
        call.cbPacked = static_cast<std::int32_t>(m.packedSize);
        const Expansion e = ExpandMember(packed, call);
        EXPECT_EQ(e.result, 0);
        EXPECT_EQ(e.output.size(), m.unpackedSize);
        EXPECT_EQ(e.crc, m.crc);
        EXPECT_EQ(Crc32Of(e.output), m.crc);
    }
}

INSTANTIATE_TEST_SUITE_P(
    OldTools, RealArchiveTest,
    ::testing::Values(SampleArchive{"cc_SHRUNK.ZIP", 2}, SampleArchive{"sc_Zip.shrink.zip", 3},
                      SampleArchive{"z2_shrink.zip", 1}, SampleArchive{"sc_Zip.reduce1.zip", 3},
                      SampleArchive{"sc_Zip.reduce2.zip", 3}, SampleArchive{"sc_Zip.reduce3.zip", 3},
                      SampleArchive{"sc_Zip.reduce4.zip", 3}, SampleArchive{"z2_reduce.zip", 1},
                      SampleArchive{"cc_imploding-4Kdict-2trees.zip", 1},
                      SampleArchive{"cc_imploding-8Kdict-3trees.zip", 1}, SampleArchive{"sc_Zip.implode.zip", 3},
                      SampleArchive{"z2_implode.zip", 1}),
    [](const auto& info) {
        std::string name = info.param.file;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
}  // namespace legacy_test
