// Lists of disk files for the add commands: the builder that walks directories
// by mask and attributes, and the deletion of listed files after a move. Shared
// by the desktop program and the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// What a listed path is: a file, the volume label item the add appends, or
// (any other value) a directory, as removal lists use them.
inline constexpr int kFileObject = 0;
inline constexpr int kVolumeLabelObject = 1;
inline constexpr int kDirectoryObject = 2;

struct FileListItem {
    std::string Path;
    int Object = kFileObject;
    // Where, with paths stored, the stored path begins in Path: at the name of
    // the folder an add of a folder with its subfolders started from
    // ("docs/a.txt" of "/home/u/docs/a.txt"). 0: the whole path without its
    // drive part.
    std::size_t StoredFrom = 0;
    // The size the list builder saw, -1 when it is not known: a hint that
    // shares work out, never taken for the file's size.
    std::int64_t SizeSeen = -1;
};
using FileList = std::vector<FileListItem>;

inline constexpr std::uint8_t kListFiles = 0x21;         // read-only and archive files
inline constexpr std::uint8_t kListHiddenSystem = 0x27;  // also hidden and system files
inline constexpr std::uint8_t kListEverything = 0xFF;

// Receives "Building list ... (N files found)" after every directory entry examined.
using ListStatus = std::function<void(const std::string& text)>;

// The symbolic links a listing meets below a directory.
enum class LinkMet {
    Followed,   // a link to a file: listed, and the file goes in
    ToFolder,   // a link to a directory: left out
    ToNothing,  // a link that leads nowhere: left out
};
// What became of such a link, as the front ends tell it ("a link to a folder, not added").
const char* LinkMetText(LinkMet what);
// What an add listing does beyond masks and attributes, and what it tells.
struct ListRule {
    // Links are listed as themselves, whatever they lead to (for an add with
    // TZipFile::StoreLinks, which stores them as links).
    bool storeLinks = false;
    // Without `storeLinks`, told of every link the listing takes or leaves.
    std::function<void(const std::string& path, LinkMet what)> linkMet;
    // Told of every hidden file, and every hidden directory with all it holds,
    // that the listing leaves out for want of the hidden attribute.
    std::function<void(const std::string& path)> hiddenLeftOut;
};

// Appends directory + name for every entry of `directory` matching `mask` whose
// DOS attribute byte shares a bit with `attributes`; with `recurse`, the
// subdirectories come first, depth first (hidden ones only when hidden files
// are asked for). Symbolic links to directories are not followed; `rule` says
// what becomes of links. A directory that cannot be read adds nothing. Add
// lists (`attributes` without 0x10) hold every directory walked ahead of its
// contents, when its title matches `mask` and it is not hidden (unless hidden
// files are asked for), so that it goes in as a directory entry; lists that
// take directories anyway do not.
void BuildFileList(FileList& list, const std::string& directory, const std::string& mask, bool recurse,
                   std::uint8_t attributes, const ListStatus& status = {}, const ListRule& rule = {});

// True when `directory` can be read and holds nothing.
bool HoldsNothing(const std::string& directory);

// Deletes the files of a moved list (last to first, read-only cleared first),
// leaving listed directories (an empty directory that was added) in place, and
// then removes the directory elements (non-zero numbers); `onDirectoryError` gets each directory that stays.
// Returns the paths of files that could not be deleted.
std::vector<std::string> DeleteListedFiles(FileList& list,
                                           const std::function<void(const std::string&)>& onDirectoryError = {});

// The masks of a mask text such as "*.TXT;*.DOC": split at ";", empty parts left
// out, each kept whole (long names need more than the old ten characters).
std::vector<std::string> SplitMasks(const std::string& text);

// The drive part of a path: "/" for a host path, "A:\\" for a diskette path, else empty.
std::string DrivePartOf(const std::string& path);

// Where the name of `folder` begins in its path: past the last separator
// before it ("\\" counts on a diskette path, never in a host name); what
// FileListItem::StoredFrom takes for what is listed below the folder.
std::size_t FolderNameAt(const std::string& folder);

// The volume label of the medium holding `drivePart`: by default the label in
// the root of a diskette drive ("A:\\" or "A:"), in its search form; host
// paths have none. Tests may install a lookup of their own.
using VolumeLabelLookup = std::function<std::optional<std::string>(const std::string& drivePart)>;
VolumeLabelLookup SetVolumeLabelLookup(VolumeLabelLookup lookup);
std::optional<std::string> VolumeLabelOf(const std::string& drivePart);

}  // namespace engine
