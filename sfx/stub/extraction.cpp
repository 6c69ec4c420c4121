#include "extraction.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "entry_paths.h"
#include "entry_report.h"
#include "member_expander.h"
#include "passwords.h"
#include "sfx/console.h"
#include "sfx/target_folder.h"

namespace sfx {
namespace {

class PendingSink final : public OutputSink {
public:
    explicit PendingSink(PendingFile& file) : file_(file) {}
    bool Write(const void* data, std::size_t size) override { return file_.Write(data, size); }

private:
    PendingFile& file_;
};

// The longest link target taken: more than a path can be.
constexpr std::size_t kMaxLinkTarget = 4095;

// A link's target, expanded into memory.
class LinkSink final : public OutputSink {
public:
    bool Write(const void* data, std::size_t size) override {
        if (size > kMaxLinkTarget - target.size()) return false;
        target.append(static_cast<const char*>(data), size);
        return true;
    }
    std::string target;
};

// The answers to "Replace it?", remembered for the rest of the run.
class OverwritePolicy {
public:
    explicit OverwritePolicy(Overwrite mode) : mode_(mode) {}

    bool Replace(const std::string& shownPath) {
        while (mode_ == Overwrite::kAsk) {
            auto answer = console::Ask(shownPath + " exists. Replace it? [y]es, [n]o, [A]ll, [N]one: ");
            if (!answer) {
                mode_ = Overwrite::kNever;  // nobody there to answer
                break;
            }
            const std::string& a = *answer;
            if (a == "y" || a == "Y" || a == "yes") return true;
            if (a == "n" || a == "no") return false;
            if (a == "A" || a == "a" || a == "all") mode_ = Overwrite::kAlways;
            if (a == "N" || a == "none") mode_ = Overwrite::kNever;
        }
        return mode_ == Overwrite::kAlways;
    }

private:
    Overwrite mode_;
};

FileStamp StampOf(const Entry& e) {
    FileStamp stamp;
    stamp.unixTime = ExtendedModificationTime(e);
    stamp.dosDate = e.date;
    stamp.dosTime = e.time;
    stamp.externalAttributes = e.externalAttributes;
    stamp.hostSystem = e.hostSystem;
    return stamp;
}

struct Tally {
    std::size_t extracted = 0;
    std::size_t kept = 0;
    std::size_t failed = 0;
};

class Extractor {
public:
    Extractor(ByteSource& source, TargetFolder& folder, Overwrite overwrite, StubForm form)
        : source_(source), folder_(folder), overwrite_(overwrite), form_(form) {}

    void Extract(const Entry& e) {
        const std::string name = DisplayName(e);
        const NameRules rules = HostNameRules();
        const RelativePath path = SafeRelativePath(FileNameOf(e, rules == NameRules::kPosix), rules);
        std::string error;
        if (path.empty()) return Fail(name, "no file name is left of it");
        const std::string shown = JoinedPath(path, rules);
        if (e.IsDirectory()) {
            if (!folder_.MakeFolders(path, error)) return Fail(shown, error);
            folders_.push_back({path, StampOf(e)});
            console::Out("    creating: " + shown + "\n");
            return;
        }
        if (std::string reason = UnexpandableReason(e, form_); !reason.empty()) return Fail(shown, reason);
        const bool exists = folder_.Exists(path);
        if (exists && !overwrite_.Replace(shown)) {
            console::Out("     skipped: " + shown + " (exists)\n");
            ++tally_.kept;
            return;
        }
        const std::string* password = nullptr;
        if (e.Encrypted() && !(password = passwords_.For(source_, e, shown)))
            return Fail(shown, "no password, not extracted");
        if (e.IsSymbolicLink()) return ExtractLink(e, path, shown, exists, password);
        std::unique_ptr<PendingFile> file = folder_.Begin(path, error);
        if (!file) return Fail(shown, error);
        PendingSink sink(*file);
        const ExpandStatus status = ExpandEntry(source_, e, password ? *password : std::string(), &sink);
        if (status == ExpandStatus::kWriteFailed) return Fail(shown, "cannot be written: " + file->WriteError());
        if (status != ExpandStatus::kOk) return Fail(shown, ExpandFailure(status, e) + ", not extracted");
        if (!file->Commit(exists, StampOf(e), error)) return Fail(shown, error);
        console::Out("  extracting: " + shown + "\n");
        ++tally_.extracted;
    }

    // Folders made for entries get their times and modes last, deepest first:
    // writing below a folder changes its time, and a folder without write
    // permission takes nothing more.
    void StampFolders() {
        std::stable_sort(folders_.begin(), folders_.end(),
                         [](const MadeFolder& a, const MadeFolder& b) { return a.path.size() > b.path.size(); });
        for (const MadeFolder& made : folders_) folder_.StampFolder(made.path, made.stamp);
        folders_.clear();
    }

    const Tally& Result() const { return tally_; }

private:
    struct MadeFolder {
        RelativePath path;
        FileStamp stamp;
    };

    void ExtractLink(const Entry& e, const RelativePath& path, const std::string& shown, bool exists,
                     const std::string* password) {
        LinkSink sink;
        const ExpandStatus status =
            e.size > kMaxLinkTarget ? ExpandStatus::kWriteFailed
                                    : ExpandEntry(source_, e, password ? *password : std::string(), &sink);
        if (status == ExpandStatus::kWriteFailed) return Fail(shown, "the link's target is too long, not extracted");
        if (status != ExpandStatus::kOk) return Fail(shown, ExpandFailure(status, e) + ", not extracted");
        if (sink.target.empty() || sink.target.find('\0') != std::string::npos)
            return Fail(shown, "the link has no target, not extracted");
        std::string error;
        if (!folder_.MakeLink(path, sink.target, exists, StampOf(e), error)) return Fail(shown, error);
        console::Out("     linking: " + shown + "\n");
        ++tally_.extracted;
    }

    void Fail(const std::string& shown, const std::string& problem) {
        console::Error(shown + ": " + problem + "\n");
        ++tally_.failed;
    }

    ByteSource& source_;
    TargetFolder& folder_;
    OverwritePolicy overwrite_;
    StubForm form_;
    PasswordBook passwords_;
    Tally tally_;
    std::vector<MadeFolder> folders_;
};

std::string Count(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

int ExtractArchive(ByteSource& source, const Layout& layout, const std::string& folder, Overwrite overwrite,
                   StubForm form) {
    std::string error;
    std::unique_ptr<TargetFolder> target = OpenTargetFolder(folder, error);
    if (!target) {
        console::Error(folder + ": " + error + "\n");
        return 2;
    }
    Extractor extractor(source, *target, overwrite, form);
    for (const Entry& e : layout.entries)
        if (!e.IsVolumeLabel()) extractor.Extract(e);
    extractor.StampFolders();
    const Tally& t = extractor.Result();
    std::string summary = Count(t.extracted, "file") + " extracted into " + target->Shown();
    if (t.kept) summary += ", " + Count(t.kept, "existing file") + " kept";
    if (t.failed) summary += ", " + Count(t.failed, "error");
    console::Out(summary + ".\n");
    return t.failed == 0 ? 0 : 1;
}

}  // namespace sfx
