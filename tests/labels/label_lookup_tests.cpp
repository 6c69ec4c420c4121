// The engine's default volume label lookup: the label in a diskette drive's
// root, in the form a directory search gives it; none for host paths.
#include <gtest/gtest.h>

#include "engine/file_list.h"
#include "peer_process.h"
#include "platform/diskette_provider.h"
#include "scratch_dir.h"

namespace {

class LabelLookup : public ::testing::Test {
protected:
    void SetUp() override {
        drives = std::make_shared<platform::DisketteProvider>();
        for (auto [letter, label] : {std::pair{'A', "PKBACK# 002"}, std::pair{'B', ""}}) {
            const std::string image = scratch.file(std::string(1, letter) + ".img");
            std::vector<std::string> make{"mkfs.fat", "-C", image, "720"};
            if (*label) make.insert(make.begin() + 1, {"-n", label});
            auto made = testing_support::runPeer(make);
            ASSERT_EQ(made.exitCode, 0) << made.output;
            std::string why;
            auto mapping = platform::fat12::DriveMapping::parse(image, &why);
            ASSERT_TRUE(mapping) << why;
            drives->AddDrive(letter, *mapping, 720);
        }
        platform::InstallDiskettes(drives);
    }
    void TearDown() override { platform::InstallDiskettes(nullptr); }

    testing_support::ScratchDir scratch;
    std::shared_ptr<platform::DisketteProvider> drives;
};

TEST_F(LabelLookup, DiskettesGiveTheirLabelAndHostPathsNone) {
    const struct {
        const char* drivePart;
        std::optional<std::string> label;
    } cases[] = {
        {"A:\\", "PKBACK#.002"},  // the search form: 8 + 3 joined by a dot
        {"a:", "PKBACK#.002"},
        {"B:\\", std::nullopt},   // a diskette without a label (mkfs.fat's NO NAME is none)
        {"C:\\", std::nullopt},   // no drive mapped there
        {"/", std::nullopt},      // host paths have no labels
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::VolumeLabelOf(c.drivePart), c.label) << c.drivePart;
}

}  // namespace
