#include "platform/fat12/volume.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/fat12/dos_clock.h"
#include "platform/fat12/file.h"

namespace platform::fat12 {

namespace {

using Sector = std::array<std::uint8_t, kSectorSize>;

// Splits "A\B/C" into its non-empty parts.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::optional<DirName> partName(std::string_view part) {
    if (part == "." || part == "..") {
        DirName n;
        n.fill(' ');
        n[0] = '.';
        if (part.size() == 2) n[1] = '.';
        return n;
    }
    return makeDirName(part);
}

SearchResult resultOf(const DirectoryEntry& e) {
    SearchResult r;
    if (e.isLabel()) {
        std::string base(reinterpret_cast<const char*>(e.name.data()), 8);
        while (!base.empty() && base.back() == ' ') base.pop_back();
        std::string ext(reinterpret_cast<const char*>(e.name.data()) + 8, 3);
        while (!ext.empty() && ext.back() == ' ') ext.pop_back();
        r.name = ext.empty() ? base : base + "." + ext;
    } else {
        r.name = displayName(e.name);
    }
    r.attributes = e.attributes;
    r.time = e.time;
    r.date = e.date;
    r.size = e.size;
    return r;
}

}  // namespace

std::shared_ptr<Fat12Volume> Fat12Volume::mount(std::shared_ptr<BlockDevice> device, Status* status,
                                                std::string* error) {
    auto fail = [&](Status s, const std::string& why) -> std::shared_ptr<Fat12Volume> {
        if (status) *status = s;
        if (error) *error = why;
        return nullptr;
    };
    if (!device) return fail(Status::IoError, "no medium");
    Sector boot{};
    if (!device->readSector(0, boot.data())) return fail(Status::IoError, "boot sector cannot be read");
    std::string why;
    auto params = parseBootSector(boot.data(), device->sectorCount(), &why);
    if (!params) return fail(Status::Damaged, why);
    std::shared_ptr<Fat12Volume> volume(new Fat12Volume(std::move(device), *params));
    if (!volume->fat_.load(*volume->device_, *params)) return fail(Status::IoError, "FAT cannot be read");
    if (status) *status = Status::Ok;
    return volume;
}

Fat12Volume::Fat12Volume(std::shared_ptr<BlockDevice> device, const BootParameters& params)
    : device_(std::move(device)), params_(params) {}

std::uint32_t Fat12Volume::freeBytes() const { return fat_.freeClusters() * params_.clusterBytes(); }

std::uint32_t Fat12Volume::firstSectorOf(std::uint16_t cluster) const {
    return params_.firstDataSector() + (std::uint32_t{cluster} - 2) * params_.sectorsPerCluster;
}

Status Fat12Volume::chainOf(std::uint16_t first, std::vector<std::uint16_t>* chain) {
    chain->clear();
    if (first == 0) return Status::Ok;
    std::uint16_t c = first;
    const std::uint32_t limit = params_.clusterCount();
    while (true) {
        if (c < 2 || c > fat_.lastCluster()) return Status::Damaged;
        if (chain->size() >= limit) return Status::Damaged;  // a loop
        chain->push_back(c);
        const std::uint16_t next = fat_.get(c);
        if (isEndOfChain(next)) return Status::Ok;
        c = next;
    }
}

Status Fat12Volume::allocateCluster(std::uint16_t previous, std::uint16_t* cluster) {
    const std::uint32_t first = fat_.firstCluster(), last = fat_.lastCluster();
    std::uint32_t c = std::clamp<std::uint32_t>(allocationHint_, first, last);
    for (std::uint32_t tried = 0; tried <= last - first; ++tried) {
        if (fat_.get(c) == kFreeCluster) {
            fat_.set(c, kEndOfChain);
            if (previous != 0) fat_.set(previous, static_cast<std::uint16_t>(c));
            allocationHint_ = c + 1;
            *cluster = static_cast<std::uint16_t>(c);
            return Status::Ok;
        }
        c = c == last ? first : c + 1;
    }
    return Status::DiskFull;
}

Status Fat12Volume::freeChain(std::uint16_t first) {
    std::vector<std::uint16_t> chain;
    const Status s = chainOf(first, &chain);
    // A damaged chain is freed as far as it is sound.
    for (auto c : chain) fat_.set(c, kFreeCluster);
    if (!chain.empty()) allocationHint_ = std::min<std::uint32_t>(allocationHint_, chain.front());
    return s == Status::Damaged ? Status::Ok : s;
}

Status Fat12Volume::flushFat() { return fat_.flush(*device_) ? Status::Ok : Status::IoError; }

Status Fat12Volume::directorySectors(Directory dir, std::vector<std::uint32_t>* sectors) {
    sectors->clear();
    if (dir.firstCluster == 0) {
        for (std::uint32_t i = 0; i < params_.rootSectors(); ++i) sectors->push_back(params_.firstRootSector() + i);
        return Status::Ok;
    }
    std::vector<std::uint16_t> chain;
    const Status s = chainOf(dir.firstCluster, &chain);
    if (s != Status::Ok) return s;
    for (auto c : chain)
        for (std::uint32_t i = 0; i < params_.sectorsPerCluster; ++i) sectors->push_back(firstSectorOf(c) + i);
    return Status::Ok;
}

template <typename Visit>
Status Fat12Volume::walkEntries(Directory dir, Visit visit) {
    std::vector<std::uint32_t> sectors;
    if (Status s = directorySectors(dir, &sectors); s != Status::Ok) return s;
    Sector buf{};
    for (auto sector : sectors) {
        if (!device_->readSector(sector, buf.data())) return Status::IoError;
        for (std::uint32_t off = 0; off < kSectorSize; off += kEntrySize) {
            if (buf[off] == kEntryEnd) return Status::NotFound;
            if (buf[off] == kEntryDeleted) continue;
            if (visit(DirectoryEntry::parse(buf.data() + off), EntryLocation{sector, off})) return Status::Ok;
        }
    }
    return Status::NotFound;
}

Status Fat12Volume::findEntry(Directory dir, const DirName& name, Found* found) {
    return walkEntries(dir, [&](const DirectoryEntry& e, const EntryLocation& where) {
        if (e.isLongName() || e.isLabel() || e.name != name) return false;
        *found = {e, where};
        return true;
    });
}

Status Fat12Volume::findLabel(Found* found) {
    return walkEntries({}, [&](const DirectoryEntry& e, const EntryLocation& where) {
        if (!e.isLabel()) return false;
        *found = {e, where};
        return true;
    });
}

Status Fat12Volume::enterDirectory(const DirectoryEntry& entry, Directory* dir) const {
    // Cluster 0 stands for the root only in a ".." entry; anywhere else it (or
    // the reserved cluster 1) would make the root appear inside itself.
    const bool dotDot = entry.name[0] == '.' && entry.name[1] == '.';
    if (entry.firstCluster == 1 || (entry.firstCluster == 0 && !dotDot)) return Status::Damaged;
    dir->firstCluster = entry.firstCluster;
    return Status::Ok;
}

Status Fat12Volume::resolveDirectory(std::string_view path, Directory* dir) {
    Directory at{};
    for (auto part : splitPath(path)) {
        const auto name = partName(part);
        if (!name) return Status::InvalidName;
        if (at.firstCluster == 0 && (*name)[0] == '.') {
            if (part == "..") return Status::PathNotFound;
            continue;
        }
        Found f;
        const Status s = findEntry(at, *name, &f);
        if (s == Status::NotFound) return Status::PathNotFound;
        if (s != Status::Ok) return s;
        if (!f.entry.isDirectory()) return Status::PathNotFound;
        if (Status d = enterDirectory(f.entry, &at); d != Status::Ok) return d;
    }
    *dir = at;
    return Status::Ok;
}

Status Fat12Volume::resolveParent(std::string_view path, Directory* parent, DirName* leaf) {
    auto parts = splitPath(path);
    if (parts.empty()) return Status::InvalidName;
    const auto name = makeDirName(parts.back());
    if (!name) return Status::InvalidName;
    const std::size_t cut = static_cast<std::size_t>(parts.back().data() - path.data());
    if (Status s = resolveDirectory(path.substr(0, cut), parent); s != Status::Ok) return s;
    *leaf = *name;
    return Status::Ok;
}

Status Fat12Volume::locate(std::string_view path, Found* found) {
    Directory parent;
    DirName leaf;
    if (Status s = resolveParent(path, &parent, &leaf); s != Status::Ok) return s;
    return findEntry(parent, leaf, found);
}

Status Fat12Volume::freeSlot(Directory dir, EntryLocation* where) {
    std::vector<std::uint32_t> sectors;
    if (Status s = directorySectors(dir, &sectors); s != Status::Ok) return s;
    Sector buf{};
    for (auto sector : sectors) {
        if (!device_->readSector(sector, buf.data())) return Status::IoError;
        for (std::uint32_t off = 0; off < kSectorSize; off += kEntrySize) {
            if (buf[off] == kEntryEnd || buf[off] == kEntryDeleted) {
                *where = {sector, off};
                return Status::Ok;
            }
        }
    }
    if (dir.firstCluster == 0) return Status::DirectoryFull;
    // A subdirectory grows by one zeroed cluster.
    std::vector<std::uint16_t> chain;
    if (Status s = chainOf(dir.firstCluster, &chain); s != Status::Ok) return s;
    std::uint16_t added = 0;
    if (Status s = allocateCluster(chain.back(), &added); s != Status::Ok) return s;
    const Sector zeros{};
    for (std::uint32_t i = 0; i < params_.sectorsPerCluster; ++i)
        if (!device_->writeSector(firstSectorOf(added) + i, zeros.data())) return Status::IoError;
    if (Status s = flushFat(); s != Status::Ok) return s;
    *where = {firstSectorOf(added), 0};
    return Status::Ok;
}

Status Fat12Volume::writeEntry(const EntryLocation& where, const DirectoryEntry& entry) {
    Sector buf{};
    if (!device_->readSector(where.sector, buf.data())) return Status::IoError;
    entry.store(buf.data() + where.offset);
    return device_->writeSector(where.sector, buf.data()) ? Status::Ok : Status::IoError;
}

Status Fat12Volume::markDeleted(const EntryLocation& where) {
    Sector buf{};
    if (!device_->readSector(where.sector, buf.data())) return Status::IoError;
    buf[where.offset] = kEntryDeleted;
    return device_->writeSector(where.sector, buf.data()) ? Status::Ok : Status::IoError;
}

Status Fat12Volume::createFile(std::string_view path, std::unique_ptr<Fat12File>* file) {
    if (!writable()) return Status::WriteProtected;
    Directory parent;
    DirName leaf;
    if (Status s = resolveParent(path, &parent, &leaf); s != Status::Ok) return s;
    Found f;
    Status s = findEntry(parent, leaf, &f);
    const DosStamp now = dosStampNow();
    if (s == Status::Ok) {
        if (f.entry.isDirectory()) return Status::IsDirectory;
        if (f.entry.attributes & kAttrReadOnly) return Status::AccessDenied;
        if (Status fs = freeChain(f.entry.firstCluster); fs != Status::Ok) return fs;
        f.entry.firstCluster = 0;
        f.entry.size = 0;
    } else if (s == Status::NotFound) {
        if (Status fs = freeSlot(parent, &f.where); fs != Status::Ok) return fs;
        f.entry = {};
        f.entry.name = leaf;
        f.entry.attributes = kAttrArchive;
    } else {
        return s;
    }
    f.entry.time = now.time;
    f.entry.date = now.date;
    if (Status ws = writeEntry(f.where, f.entry); ws != Status::Ok) return ws;
    if (Status fs = flushFat(); fs != Status::Ok) return fs;
    file->reset(new Fat12File(shared_from_this(), f.where, f.entry, {}, OpenMode::ReadWrite));
    return Status::Ok;
}

Status Fat12Volume::openFile(std::string_view path, OpenMode mode, std::unique_ptr<Fat12File>* file) {
    if (mode != OpenMode::Read && !writable()) return Status::WriteProtected;
    Found f;
    if (Status s = locate(path, &f); s != Status::Ok) return s;
    if (f.entry.isDirectory()) return Status::IsDirectory;
    if (mode != OpenMode::Read && (f.entry.attributes & kAttrReadOnly)) return Status::AccessDenied;
    std::vector<std::uint16_t> chain;
    if (Status s = chainOf(f.entry.firstCluster, &chain); s != Status::Ok) return s;
    // The chain must hold the whole file, else reads would run past it.
    if (std::uint64_t{chain.size()} * params_.clusterBytes() < f.entry.size) return Status::Damaged;
    file->reset(new Fat12File(shared_from_this(), f.where, f.entry, std::move(chain), mode));
    return Status::Ok;
}

Status Fat12Volume::removeFile(std::string_view path) {
    if (!writable()) return Status::WriteProtected;
    Found f;
    if (Status s = locate(path, &f); s != Status::Ok) return s;
    if (f.entry.isDirectory()) return Status::IsDirectory;
    if (f.entry.attributes & kAttrReadOnly) return Status::AccessDenied;
    if (Status s = markDeleted(f.where); s != Status::Ok) return s;
    if (Status s = freeChain(f.entry.firstCluster); s != Status::Ok) return s;
    return flushFat();
}

Status Fat12Volume::replaceFile(std::string_view from, std::string_view to) {
    if (!writable()) return Status::WriteProtected;
    Directory fromDir, toDir;
    DirName fromName, toName;
    if (Status s = resolveParent(from, &fromDir, &fromName); s != Status::Ok) return s;
    if (Status s = resolveParent(to, &toDir, &toName); s != Status::Ok) return s;
    if (fromDir.firstCluster != toDir.firstCluster) return Status::PathNotFound;
    Found moved;
    if (Status s = findEntry(fromDir, fromName, &moved); s != Status::Ok) return s;
    if (moved.entry.isDirectory()) return Status::IsDirectory;
    if (fromName == toName) return Status::Ok;
    Found old;
    const Status there = findEntry(toDir, toName, &old);
    if (there != Status::Ok && there != Status::NotFound) return there;
    if (there == Status::NotFound) {
        moved.entry.name = toName;
        return writeEntry(moved.where, moved.entry);
    }
    if (old.entry.isDirectory()) return Status::IsDirectory;
    if (old.entry.attributes & kAttrReadOnly) return Status::AccessDenied;
    // The new file's entry goes first (its clusters stay allocated, no name
    // reaches them for a moment), then it takes the old entry's place.
    const std::uint16_t oldChain = old.entry.firstCluster;
    if (Status s = markDeleted(moved.where); s != Status::Ok) return s;
    moved.entry.name = toName;
    if (Status s = writeEntry(old.where, moved.entry); s != Status::Ok) return s;
    if (Status s = freeChain(oldChain); s != Status::Ok) return s;
    return flushFat();
}

Status Fat12Volume::makeDirectory(std::string_view path) {
    if (!writable()) return Status::WriteProtected;
    Directory parent;
    DirName leaf;
    if (Status s = resolveParent(path, &parent, &leaf); s != Status::Ok) return s;
    Found existing;
    Status s = findEntry(parent, leaf, &existing);
    if (s == Status::Ok) return Status::Exists;
    if (s != Status::NotFound) return s;
    EntryLocation where;
    if (Status fs = freeSlot(parent, &where); fs != Status::Ok) return fs;
    std::uint16_t cluster = 0;
    if (Status as = allocateCluster(0, &cluster); as != Status::Ok) return as;

    const DosStamp now = dosStampNow();
    DirectoryEntry dot;
    dot.name.fill(' ');
    dot.name[0] = '.';
    dot.attributes = kAttrDirectory;
    dot.time = now.time;
    dot.date = now.date;
    dot.firstCluster = cluster;
    DirectoryEntry dotdot = dot;
    dotdot.name[1] = '.';
    dotdot.firstCluster = parent.firstCluster;

    Sector buf{};
    dot.store(buf.data());
    dotdot.store(buf.data() + kEntrySize);
    if (!device_->writeSector(firstSectorOf(cluster), buf.data())) return Status::IoError;
    const Sector zeros{};
    for (std::uint32_t i = 1; i < params_.sectorsPerCluster; ++i)
        if (!device_->writeSector(firstSectorOf(cluster) + i, zeros.data())) return Status::IoError;
    if (Status fs = flushFat(); fs != Status::Ok) return fs;
    DirectoryEntry entry = dot;
    entry.name = leaf;
    return writeEntry(where, entry);
}

Status Fat12Volume::removeDirectory(std::string_view path) {
    if (!writable()) return Status::WriteProtected;
    Found f;
    if (Status s = locate(path, &f); s != Status::Ok) return s;
    if (!f.entry.isDirectory()) return Status::NotDirectory;
    Directory dir;
    if (Status d = enterDirectory(f.entry, &dir); d != Status::Ok) return d;
    const Status occupied = walkEntries(dir, [](const DirectoryEntry& e, const EntryLocation&) {
        return !e.isLongName() && !e.isDotEntry();
    });
    if (occupied == Status::Ok) return Status::NotEmpty;
    if (occupied != Status::NotFound) return occupied;
    if (Status s = markDeleted(f.where); s != Status::Ok) return s;
    if (Status s = freeChain(f.entry.firstCluster); s != Status::Ok) return s;
    return flushFat();
}

Status Fat12Volume::stat(std::string_view path, SearchResult* result) {
    Found f;
    if (Status s = locate(path, &f); s != Status::Ok) return s;
    *result = resultOf(f.entry);
    return Status::Ok;
}

Status Fat12Volume::search(std::string_view directory, std::string_view pattern, std::uint8_t attributes,
                           std::vector<SearchResult>* results) {
    results->clear();
    const auto match = makePattern(pattern.empty() ? std::string_view("*.*") : pattern);
    if (!match) return Status::InvalidName;
    Directory dir;
    if (Status s = resolveDirectory(directory, &dir); s != Status::Ok) return s;
    const bool labelsOnly = (attributes & kAttrVolumeLabel) != 0;
    if (labelsOnly) {
        // The label lives in the root only; any pattern of "*.*" kind finds it.
        if (dir.firstCluster != 0) return Status::Ok;
        Found f;
        const Status s = findLabel(&f);
        if (s == Status::Ok) results->push_back(resultOf(f.entry));
        return s == Status::NotFound ? Status::Ok : s;
    }
    const std::uint8_t hiddenBits = kAttrHidden | kAttrSystem | kAttrDirectory;
    const Status s = walkEntries(dir, [&](const DirectoryEntry& e, const EntryLocation&) {
        if (!e.isLongName() && !e.isLabel() && (e.attributes & hiddenBits & ~attributes) == 0 &&
            matchesPattern(e.name, *match))
            results->push_back(resultOf(e));
        return false;
    });
    return s == Status::NotFound ? Status::Ok : s;
}

Status Fat12Volume::volumeLabel(std::string* label) {
    Found f;
    if (Status s = findLabel(&f); s != Status::Ok) return s;
    *label = labelText(f.entry.name);
    return Status::Ok;
}

Status Fat12Volume::writeBootLabel(const DirName& label) {
    if (!params_.extendedSignature) return Status::Ok;
    Sector boot{};
    if (!device_->readSector(0, boot.data())) return Status::IoError;
    std::copy(label.begin(), label.end(), boot.begin() + 43);
    if (!device_->writeSector(0, boot.data())) return Status::IoError;
    params_.label = label;
    return Status::Ok;
}

Status Fat12Volume::createVolumeLabel(std::string_view label) {
    if (!writable()) return Status::WriteProtected;
    Found f;
    const Status s = findLabel(&f);
    if (s == Status::Ok) return Status::Exists;
    if (s != Status::NotFound) return s;
    return setVolumeLabel(label);
}

Status Fat12Volume::setVolumeLabel(std::string_view label) {
    if (!writable()) return Status::WriteProtected;
    const auto name = makeLabelName(label);
    if (!name) return Status::InvalidName;
    Found f;
    Status s = findLabel(&f);
    if (s == Status::NotFound) {
        if (Status fs = freeSlot({}, &f.where); fs != Status::Ok) return fs;
        f.entry = {};
    } else if (s != Status::Ok) {
        return s;
    }
    const DosStamp now = dosStampNow();
    f.entry.name = *name;
    f.entry.attributes = kAttrVolumeLabel | kAttrArchive;
    f.entry.time = now.time;
    f.entry.date = now.date;
    f.entry.firstCluster = 0;
    f.entry.size = 0;
    if (Status ws = writeEntry(f.where, f.entry); ws != Status::Ok) return ws;
    return writeBootLabel(*name);
}

}  // namespace platform::fat12
