#include "extraction.h"

#include <memory>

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
        const RelativePath path = SafeRelativePath(DecodedName(e), rules);
        std::string error;
        if (path.empty()) return Fail(name, "no file name is left of it");
        const std::string shown = JoinedPath(path, rules);
        if (e.IsDirectory()) {
            if (!folder_.MakeFolders(path, error)) return Fail(shown, error);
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

    const Tally& Result() const { return tally_; }

private:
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
    const Tally& t = extractor.Result();
    std::string summary = Count(t.extracted, "file") + " extracted into " + target->Shown();
    if (t.kept) summary += ", " + Count(t.kept, "existing file") + " kept";
    if (t.failed) summary += ", " + Count(t.failed, "error");
    console::Out(summary + ".\n");
    return t.failed == 0 ? 0 : 1;
}

}  // namespace sfx
