// The fixture of the engine-level extraction tests: a scratch directory, a
// scripted user who must be shown exactly the expected boxes, and an engine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/zip_file.h"
#include "file_text.h"
#include "platform/scripted_responder.h"
#include "test_support/scratch_dir.h"
#include "test_support/zip_builder.h"

namespace extract_test {

class ExtractFixture : public ::testing::Test {
protected:
    ExtractFixture() : user([](const std::string& what) { ADD_FAILURE() << what; }) {}

    // Opens an archive made of `entries`.
    // `shift` moves every recorded local header offset.
    void OpenArchive(const std::vector<testzip::Member>& entries, long shift = 0) {
        testzip::Built built = testzip::Build(entries);
        testzip::ShiftLocalOffsets(built, shift);
        WriteFile(dir.file("a.zip"), built.bytes);
        ASSERT_TRUE(zip.Open(dir.file("a.zip")));
        ASSERT_TRUE(zip.IsOpen);
    }
    bool ExtractAll(const std::string& masks = "*.*") {
        std::string password;
        return zip.ExtractMatching(nullptr, out(), "", masks, 1, password, 255);
    }
    bool TestAll(std::string password = "") {
        engine::ExtractWorkList list;
        for (std::size_t i = 0; i < zip.Count(); ++i) list.push_back({"", i, ""});
        return zip.ExtractList(nullptr, list, password, 255, true);
    }
    std::string out() const { return dir.file("out"); }

    test_support::ScratchDir dir;
    platform::ScriptedResponder user;
    engine::TZipFile zip;
};

// A stored entry of 2024-01-02 08:00:00.
inline testzip::Member Stored(std::string name, std::string data) {
    testzip::Member e(std::move(name), std::move(data));
    e.date = (44 << 9) | (1 << 5) | 2;
    e.time = 8 << 11;
    return e;
}

// Every file (or, with `folders`, every folder too) below `root`, relative,
// with "/" separators, sorted.
inline std::vector<std::string> FilesBelow(const std::string& root, bool folders = false) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    if (!fs::exists(root)) return files;
    for (auto& f : fs::recursive_directory_iterator(root))
        if (f.is_regular_file() || (folders && f.is_directory()))
            files.push_back(fs::relative(f.path(), root).string() + (f.is_directory() ? "/" : ""));
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace extract_test
