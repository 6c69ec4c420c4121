// The folder a self-extractor writes into. Files are created only below it,
// through no link, each under a temporary name beside its final place and
// renamed there once complete, so a damaged entry never replaces a good file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sfx {

// What an extracted file gets from its entry.
struct FileStamp {
    std::optional<std::int64_t> unixTime;  // exact modification time, when the entry has one
    std::uint16_t dosDate = 0;
    std::uint16_t dosTime = 0;
    std::uint32_t externalAttributes = 0;
    std::uint8_t hostSystem = 0;
};

class PendingFile {
public:
    virtual ~PendingFile() = default;  // discards the file unless it was committed
    virtual bool Write(const void* data, std::size_t size) = 0;
    // Puts the file in its place, replacing what is there only when `replace`.
    virtual bool Commit(bool replace, const FileStamp& stamp, std::string& error) = 0;
    virtual std::string WriteError() const = 0;
};

// A path below the folder: the names of its folders and of the file, each
// already made safe (entry_paths.h).
using RelativePath = std::vector<std::string>;

// True when a part of `path` is empty, "." or "..", or holds one of
// `separators`: such a path could leave the folder it is looked up in. The
// names were made safe before; the target folders check again as the last line.
inline bool LeavesFolder(const RelativePath& path, const char* separators) {
    if (path.empty()) return true;
    for (const auto& part : path)
        if (part.empty() || part == "." || part == ".." || part.find_first_of(separators) != std::string::npos)
            return true;
    return false;
}

class TargetFolder {
public:
    virtual ~TargetFolder() = default;
    // The folder as the user should see it.
    virtual std::string Shown() const = 0;
    virtual bool MakeFolders(const RelativePath& path, std::string& error) = 0;
    // True when something (a file, a folder, a link) has that name.
    virtual bool Exists(const RelativePath& path) = 0;
    // Creates the file's folders and its temporary file.
    virtual std::unique_ptr<PendingFile> Begin(const RelativePath& path, std::string& error) = 0;
    // The symbolic link `path` to `target`, with the entry's time, in place of
    // what is there only when `replace` (a link there is replaced, never
    // followed). Where the system keeps no links, a file holding the target.
    virtual bool MakeLink(const RelativePath& path, const std::string& target, bool replace, const FileStamp& stamp,
                          std::string& error) {
        std::unique_ptr<PendingFile> file = Begin(path, error);
        if (!file) return false;
        if (!file->Write(target.data(), target.size())) {
            error = file->WriteError();
            return false;
        }
        return file->Commit(replace, stamp, error);
    }
    // Gives a folder made for an entry its time and, for one made on Unix, its
    // permissions; called once everything below it is in place.
    virtual void StampFolder(const RelativePath& /*path*/, const FileStamp& /*stamp*/) {}
};

// Opens `folder` (UTF-8), creating it and its parents when missing.
std::unique_ptr<TargetFolder> OpenTargetFolder(const std::string& folder, std::string& error);

// The current folder, as text to show and to give to OpenTargetFolder.
std::string CurrentFolder();
// The path under which the running program's own file can be opened.
std::string OwnProgramFile();

}  // namespace sfx
