// A diskette drive over an image file for the format tests, with the
// messages and boxes the engine sends recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "format/diskette.h"
#include "peer_process.h"
#include "platform/fat12/block_device.h"
#include "platform/fat12/boot_sector.h"
#include "platform/fat12/fat_table.h"
#include "platform/fat12/geometry.h"
#include "platform/msgbox.h"
#include "scratch_dir.h"
#include "test_support/box_recorder.h"

namespace format_testing {

// Stands for the formatter dialog: keeps every status text and percentage.
class RecordingWindow : public platform::MessageWindow {
public:
    platform::LRESULT WndProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM lParam) override {
        if (msg == format::UM_FORMAT_STATUS) {
            statuses.emplace_back(reinterpret_cast<const char*>(lParam));
            if (onStatus) onStatus(statuses.back());
        } else if (msg == format::UM_FORMAT_PROGRESS) {
            percents.push_back(static_cast<unsigned>(wParam));
        }
        return 0;
    }
    std::vector<std::string> statuses;
    std::vector<unsigned> percents;
    std::function<void(const std::string&)> onStatus;
};

class FormatFixture : public ::testing::Test {
protected:
    // A blank image of the drive's size as drive A:, optionally behind a
    // fault-injecting wrapper.
    void insertBlank(unsigned driveSizeCode, platform::fat12::BadSectorMap bad = {}) {
        image = scratch.file("disk.img");
        const auto* g = platform::fat12::geometryForSizeCode(driveSizeCode);
        testing_support::writeHostFile(image, std::vector<std::uint8_t>(g->bytes(), 0));
        std::string why;
        std::shared_ptr<platform::fat12::BlockDevice> file = platform::fat12::FileBlockDevice::open(image, &why);
        ASSERT_TRUE(file) << why;
        faulty = std::make_shared<platform::fat12::FaultyBlockDevice>(file, std::move(bad));
        services = std::make_unique<format::DisketteSectorServices>(std::vector<std::shared_ptr<format::DriveUnit>>{
            std::make_shared<format::FixedDriveUnit>(faulty, driveSizeCode)});
    }

    std::unique_ptr<format::Tdiskette> engine() { return std::make_unique<format::Tdiskette>(&window, *services); }

    std::vector<std::uint8_t> bytes() const { return testing_support::readHostFile(image); }
    std::uint16_t fatEntry(const std::vector<std::uint8_t>& img, unsigned copy, std::uint32_t n) const {
        const std::uint16_t spf = platform::fat12::readLe16(img.data() + 22);
        return platform::fat12::getFat12Entry(img.data() + (1 + copy * spf) * 512, n);
    }
    void expectFsckClean() const {
        std::string report;
        EXPECT_TRUE(testing_support::fsckClean(image, &report)) << report;
    }
    std::string peerOutput(std::vector<std::string> argv) const { return testing_support::runPeer(argv).output; }

    testing_support::ScratchDir scratch;
    std::string image;
    std::shared_ptr<platform::fat12::FaultyBlockDevice> faulty;
    std::unique_ptr<format::DisketteSectorServices> services;
    RecordingWindow window;
    test_support::BoxRecorder recorder_;
    std::vector<platform::MessageBoxRequest>& boxes = recorder_.boxes;
};

}  // namespace format_testing
