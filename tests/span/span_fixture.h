// A diskette drive A: over an image set in a scratch directory, with the
// prompts, boxes and formatter of a user stood in for.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/file_list.h"
#include "peer_process.h"
#include "platform/diskette_provider.h"
#include "platform/msgbox.h"
#include "platform/prompts.h"
#include "scratch_dir.h"
#include "test_support/scoped_environment.h"

namespace span_testing {

struct Prompt {
    unsigned disk;
    bool readMode;
    std::string text;
};

class SpanFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Drive A: of the given size code over scratch/diskNNN.img.
    void mapDrive(unsigned sizeCode);
    // The drive as a new start of the program finds it, holding its image of the start.
    void restartDrive() { mapDrive(sizeCode_); }
    std::string image(unsigned n) const;
    // A file of incompressible bytes in the scratch source folder.
    std::string sourceFile(const std::string& name, std::size_t size, std::uint32_t seed);
    // The volume label text of image n, empty when it has none.
    std::string labelOf(unsigned n) const;
    // The archive file of image n as a host file, copied out with mtools.
    std::vector<std::uint8_t> archiveOn(unsigned n, const std::string& name = "SET.ZIP");
    // A settings file of `contents` in the scratch folder, the one every program
    // started by the test reads (TARVO_INI) until the test ends; its path.
    std::string useSettings(const std::string& contents);
    // tarvo-cli with `args`, run to its end.
    testing_support::PeerResult cli(std::vector<std::string> args);

    testing_support::ScratchDir scratch;
    std::shared_ptr<platform::DisketteProvider> drives;
    std::vector<Prompt> prompts;
    std::vector<std::string> boxes;
    // Answers a diskette prompt; the default says OK.
    std::function<bool(const platform::DisketteRequest&)> answer;
    // Answers a message box; the default says OK (to a question: neither Yes nor No).
    std::function<int(const platform::MessageBoxRequest&)> boxAnswer;
    // The formatter formats when asked, after asking before it formats files
    // away as the program's formatters do.
    bool formatOnRequest = true;

private:
    unsigned sizeCode_ = 144;
    std::optional<ScopedEnvironment> settingsFile_;
    platform::DisketteHook previousDiskette_;
    platform::MessageBoxHook previousBox_;
    platform::FormatterHook previousFormatter_;
};

}  // namespace span_testing
