#include "conversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "archive_copy.h"
#include "output_file.h"
#include "sfx/file_source.h"
#include "sfx/zip_layout.h"

namespace sfx {
namespace {

constexpr mode_t kDataMode = 0666;
constexpr mode_t kProgramMode = 0777;

std::string TitleOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The title without its extension; a leading dot starts no extension.
std::string Stem(const std::string& title) {
    const auto dot = title.rfind('.');
    return dot == std::string::npos || dot == 0 ? title : title.substr(0, dot);
}

std::string Join(const std::string& folder, const std::string& title) {
    if (folder.empty()) return title;
    return folder.back() == '/' ? folder + title : folder + "/" + title;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

struct OpenedArchive {
    std::unique_ptr<ByteSource> source;
    Layout layout;
};

bool OpenArchive(const std::string& path, OpenedArchive& opened, std::string& error) {
    std::string reason;
    opened.source = OpenFileSource(path, reason);
    if (!opened.source) {
        error = path + ": " + reason;
        return false;
    }
    const LayoutResult read = ReadLayout(*opened.source, opened.layout);
    if (!read.ok()) {
        error = path + ": " + DescribeLayoutError(read, opened.layout);
        return false;
    }
    return true;
}

bool CheckOutputFolder(const std::string& folder, std::string& error) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = folder + ": no such folder";
        return false;
    }
    return true;
}

std::string WithoutSignatures(const std::vector<std::uint8_t>& stub) {
    // A program holding a local header or end record signature would be taken for
    // part of the archive by tools that search for them (and by the engine's
    // rewrites, which keep what lies before the first local header).
    for (std::uint32_t sig : {LocalHeaderSignature(), EndRecordSignature()}) {
        std::uint8_t bytes[4];
        PutLe32(bytes, sig);
        if (std::search(stub.begin(), stub.end(), bytes, bytes + 4) != stub.end())
            return "holds a ZIP signature and cannot carry an archive";
    }
    return {};
}

bool ReadStub(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::string reason;
    auto source = OpenFileSource(path, reason);
    if (!source) {
        error = path + ": " + reason;
        return false;
    }
    bytes.resize(static_cast<std::size_t>(source->Size()));
    if (!source->ReadAt(0, bytes.data(), bytes.size())) {
        error = path + ": cannot be read";
        return false;
    }
    if (std::string bad = WithoutSignatures(bytes); !bad.empty()) {
        error = path + ": " + bad;
        return false;
    }
    return true;
}

// Writes `prefix` and the planned archive bytes to `output` in one step.
bool WriteOutput(const std::string& output, const std::vector<std::uint8_t>& prefix, OpenedArchive& in,
                 mode_t mode, std::string& error) {
    ArchiveCopy copy;
    if (!PlanArchiveCopy(in.layout, in.source->Size(), prefix.size(), copy, error)) return false;
    OutputFile file;
    std::string reason;
    if (!file.Create(output, reason) || !file.Write(prefix.data(), prefix.size(), reason) ||
        !WriteArchiveCopy(*in.source, copy, file, reason) || !file.Commit(mode, reason)) {
        error = output + ": " + reason;
        return false;
    }
    return true;
}

bool IsLinuxStub(StubKind kind) { return kind == StubKind::kLinuxFull || kind == StubKind::kLinuxJunior; }
bool IsJuniorStub(StubKind kind) { return kind == StubKind::kWindowsJunior || kind == StubKind::kLinuxJunior; }

std::string StubDescription(StubKind kind) {
    switch (kind) {
    case StubKind::kWindowsFull: return "the full Windows self-extractor";
    case StubKind::kWindowsJunior: return "the junior Windows self-extractor";
    case StubKind::kLinuxFull: return "the full Linux self-extractor";
    case StubKind::kLinuxJunior: return "the junior Linux self-extractor";
    }
    return "the self-extractor";
}

}  // namespace

std::string SelfExtractorName(const std::string& archive, bool forLinux) {
    return Stem(TitleOf(archive)) + (forLinux ? "" : ".exe");
}

std::string RestoredArchiveName(const std::string& program) { return Stem(TitleOf(program)) + ".zip"; }

ConversionResult MakeSelfExtractor(const std::string& archive, const std::string& folder, StubKind stub) {
    ConversionResult result;
    OpenedArchive in;
    if (!OpenArchive(archive, in, result.message) || !CheckOutputFolder(folder, result.message)) return result;
    // Peers reject an empty directory behind a program, and it would extract nothing.
    if (in.layout.entries.empty()) {
        result.message = archive + ": the archive is empty, a self-extracting program of it would extract nothing";
        return result;
    }
    const StubForm form = IsJuniorStub(stub) ? StubForm::kJunior : StubForm::kFull;
    for (const Entry& e : in.layout.entries) {
        if (EntryExpandable(e, form)) continue;
        result.message = archive + ": " + DisplayName(e) + " is stored with " +
                         ((e.flags & 0x40) ? std::string("strong encryption")
                                           : "compression method " + std::to_string(e.method)) +
                         ", which " + StubDescription(stub) + " cannot expand";
        if (form == StubForm::kJunior && EntryExpandable(e, StubForm::kFull))
            result.message += " (it takes stored and deflated entries; the full one takes this)";
        return result;
    }
    const auto stubPath = FindStub(stub);
    if (!stubPath) {
        result.message = StubDescription(stub) + " (" + StubFileName(stub) + ") is not installed beside tarvo-sfx";
        return result;
    }
    std::vector<std::uint8_t> program;
    if (!ReadStub(*stubPath, program, result.message)) return result;

    result.output = Join(folder, SelfExtractorName(archive, IsLinuxStub(stub)));
    if (SameFile(result.output, archive)) {
        result.message = result.output + ": the output would replace the archive itself";
        return result;
    }
    if (!WriteOutput(result.output, program, in, IsLinuxStub(stub) ? kProgramMode : kDataMode, result.message))
        return result;
    result.ok = true;
    if (in.layout.archiveStart > 0)
        result.message = "the " + std::to_string(in.layout.archiveStart) + " bytes in front of the archive in " +
                         archive + " were replaced by the new program";
    return result;
}

ConversionResult RestoreArchive(const std::string& program, const std::string& folder) {
    ConversionResult result;
    OpenedArchive in;
    if (!OpenArchive(program, in, result.message) || !CheckOutputFolder(folder, result.message)) return result;
    if (in.layout.archiveStart == 0) {
        result.message = program + ": not a self-extracting archive (nothing in front of the ZIP data)";
        return result;
    }
    result.output = Join(folder, RestoredArchiveName(program));
    if (SameFile(result.output, program)) {
        result.message = result.output + ": the output would replace the program itself";
        return result;
    }
    result.ok = WriteOutput(result.output, {}, in, kDataMode, result.message);
    return result;
}

}  // namespace sfx
