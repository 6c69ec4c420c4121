// Shared pieces of the archive-tool tests: local records with data
// descriptors, file reads, and a fixture with a private temporary directory.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/zip_file.h"
#include "platform/crc32.h"
#include "archive_fixture.h"

namespace tooltest {

using testzip::Le16;
using testzip::Le32;

// A stored local record written as a streaming tool does: flag bit 3, zero
// CRC and sizes in the header, then the data and a descriptor (with or without
// its PK 7 8 signature).
inline std::string StreamedRecord(const std::string& name, const std::string& data, bool signedDescriptor = true) {
    std::string r = "PK\x03\x04";
    r += '\x14';
    r += '\x03';  // made on Unix
    Le16(r, 0x0008);
    Le16(r, 0);  // stored
    Le16(r, (13 << 11) | (45 << 5));
    Le16(r, (41 << 9) | (6 << 5) | 15);
    Le32(r, 0);
    Le32(r, 0);
    Le32(r, 0);
    Le16(r, static_cast<std::uint32_t>(name.size()));
    Le16(r, 0);
    r += name + data;
    if (signedDescriptor) r += "PK\x07\x08";
    Le32(r, platform::Crc32(0, data.data(), data.size()));
    Le32(r, static_cast<std::uint32_t>(data.size()));
    Le32(r, static_cast<std::uint32_t>(data.size()));
    return r;
}

// A 12-byte unsigned descriptor claiming `data` but with a wrong CRC: data
// that happens to look like a descriptor.
inline std::string FakeDescriptor(std::uint32_t distance) {
    std::string r;
    Le32(r, 0xDEADBEEF);
    Le32(r, distance);
    Le32(r, distance);
    return r;
}

// Records whose walk ends at an end record with nothing behind it.
inline std::string WithEmptyEnd(std::string records) {
    std::string end = "PK\x05\x06";
    end.append(16, '\0');
    Le32(end, 0);
    end.resize(22, '\0');
    return records + end;
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old ? old : "";
        hadTmp_ = old != nullptr;
        ::setenv("TMPDIR", dir_.Path().c_str(), 1);
        zip_.OnStatusMessage = [this](engine::TZipFile*, const std::string& m) { status_.push_back(m); };
    }
    void TearDown() override {
        if (hadTmp_) ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    // Temporary files ("FSY...") left in the test's directory.
    int LeftoverTempFiles() const {
        int n = 0;
        if (DIR* d = ::opendir(dir_.Path().c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string name = e->d_name;
                if (name.rfind("FSY", 0) == 0 || name.rfind(".FSY", 0) == 0) ++n;
            }
            ::closedir(d);
        }
        return n;
    }
    bool Saw(const std::string& status) const {
        for (const auto& s : status_)
            if (s == status) return true;
        return false;
    }
    // Tests each entry by expanding it; true when all come out sound.
    bool AllEntriesSound(const std::string& password = "") {
        engine::ExtractWorkList list;
        for (std::size_t i = 0; i < zip_.Count(); ++i) list.push_back({std::string(), i, std::string()});
        std::string pw = password;
        return zip_.ExtractList(nullptr, list, pw, 255, true);
    }

    // Declared before the engine, which may still report while it closes.
    testzip::TempDir dir_;
    std::vector<std::string> status_;
    std::string oldTmp_;
    bool hadTmp_ = false;
    testzip::User user_;
    engine::TZipFile zip_;
};

}  // namespace tooltest
