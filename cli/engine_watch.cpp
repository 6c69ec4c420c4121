#include "engine_watch.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "archive_access.h"
#include "entry_selection.h"
#include "interrupt.h"
#include "progress_line.h"
#include "terminal_text.h"

namespace cli {
namespace {

// The entry of the running operation and whether a message was about it.
struct EntryState {
    std::string name;
    bool troubled = false;
};
EntryState current;

const char kTesting[] = "Testing : ";
const char kExpanding[] = "Expanding : ";
const char kAdding[] = "Adding : ";
const char kEllipsis[] = "...";

// The NAME of "PREFIX NAME...", or nothing.
std::optional<std::string_view> NameIn(std::string_view text, std::string_view prefix) {
    const std::string_view tail = kEllipsis;
    if (text.size() < prefix.size() + tail.size() || text.substr(0, prefix.size()) != prefix ||
        text.substr(text.size() - tail.size()) != tail)
        return std::nullopt;
    return text.substr(prefix.size(), text.size() - prefix.size() - tail.size());
}

// The entry the operation turns to; the name's buffer is reused, as an archive
// of many small entries sends one such message per entry.
void BeginEntry(std::string_view name) {
    current.name.assign(name);
    current.troubled = false;
}

}  // namespace

std::string EntryInProgress() { return current.name; }

void NoteEntryMessage() { current.troubled = true; }

EngineWatch::EngineWatch(engine::TZipFile& zip, const Options& options)
    : zip_(zip),
      verbose_(options.Has("verbose")),
      lines_(DataOnStandardOutput(options) ? stderr : stdout) {
    current = {};
    if (!options.Has("quiet")) ProgressLine::Instance().Start();
    zip_.OnStatusMessage = [this](engine::TZipFile*, const std::string& text) { OnStatus(text); };
    zip_.OnOVerallProgress = [this](engine::TZipFile*, std::uint16_t percent) { OnOverall(percent); };
    zip_.OnProgress = [this](engine::TZipFile*, std::uint16_t percent) { OnStep(percent); };
}

EngineWatch::~EngineWatch() {
    EndEntry();
    zip_.OnStatusMessage = nullptr;
    zip_.OnOVerallProgress = nullptr;
    zip_.OnProgress = nullptr;
    ProgressLine::Instance().Stop();
}

void EngineWatch::EntryLine(const std::string& text) {
    if (!verbose_) return;
    ProgressLine::Instance().Wipe();
    std::fprintf(lines_, "%s\n", Printable(text, false).c_str());
    std::fflush(lines_);
}

void EngineWatch::PassOnInterrupt() {
    // Operations clear Cancel when they start; every event sets it again.
    if (InterruptSignal() != 0) zip_.Cancel = true;
}

bool EngineWatch::ShowsProgress() const { return ProgressLine::Instance().Active(); }

void EngineWatch::PlanBytes(std::unordered_map<std::string, std::uint64_t> bytes) {
    plan_ = std::move(bytes);
    plannedTotal_ = plannedDone_ = 0;
    // Every entry weighs one byte more than it holds, so empty ones count too.
    for (auto& [name, size] : plan_) plannedTotal_ += ++size;
    inHand_.clear();
}

void EngineWatch::FollowPlan(std::string_view text) {
    std::optional<std::string_view> name = NameIn(text, kTesting);
    if (!name && text.substr(0, std::string_view(kAdding).size()) == kAdding) name = text.substr(std::string_view(kAdding).size());
    const auto planned = name ? plan_.find(std::string(*name)) : plan_.end();
    if (planned != plan_.end() && planned->first == inHand_) return;  // the same entry again
    // Whatever else the engine turns to, the entry in hand is done.
    plannedDone_ += inHand_.empty() ? 0 : inHandBytes_;
    inHand_.clear();
    inHandBytes_ = 0;
    inHandStep_ = 0;
    if (planned != plan_.end()) {
        inHand_ = planned->first;
        inHandBytes_ = planned->second;
    }
    ProgressLine::Instance().Overall(PlannedOverall());
}

unsigned EngineWatch::PlannedOverall() const {
    // In hundredths of a byte, so that one step of a single large file is one per cent.
    const std::uint64_t done = plannedDone_ * 100 + inHandBytes_ * inHandStep_;
    return static_cast<unsigned>(plannedTotal_ ? std::min<std::uint64_t>(done / plannedTotal_, 100) : 0);
}

void EngineWatch::OnStatus(const std::string& text) {
    PassOnInterrupt();
    if (!plan_.empty()) FollowPlan(text);
    if (const auto name = NameIn(text, kTesting)) {
        EndEntry();
        BeginEntry(*name);
        testing_ = true;
    } else if (auto expanded = NameIn(text, kExpanding)) {
        EndEntry();
        // Below the current directory the "./" says nothing.
        if (expanded->substr(0, 2) == "./") expanded->remove_prefix(2);
        BeginEntry(*expanded);
        testing_ = false;
        if (verbose_) EntryLine("  inflating: " + current.name);
    }
    ProgressLine::Instance().Status(text);
}

void EngineWatch::OnOverall(std::uint16_t percent) {
    PassOnInterrupt();
    // The overall gauge moves once an entry is done.
    EndEntry();
    if (plan_.empty()) ProgressLine::Instance().Overall(percent);
}

void EngineWatch::OnStep(std::uint16_t percent) {
    PassOnInterrupt();
    if (!plan_.empty() && !inHand_.empty()) {
        inHandStep_ = std::min<unsigned>(percent, 100);
        ProgressLine::Instance().StepAndOverall(percent, PlannedOverall());
        return;
    }
    ProgressLine::Instance().Step(percent);
}

void EngineWatch::EndEntry() {
    if (current.name.empty()) return;
    if (verbose_ && testing_ && !zip_.Cancel)
        EntryLine("    testing: " + current.name + (current.troubled ? "  failed" : "  OK"));
    current.name.clear();
    current.troubled = false;
    testing_ = false;
}

void PrintAddedEntries(EngineWatch& watch, const engine::TZipFile& zip, std::size_t count) {
    if (!watch.Verbose()) return;
    for (std::size_t i = 0; i < count && i < zip.Count(); ++i) {
        const std::uint64_t size = zip.EntrySize(i);
        const std::uint64_t packed = zip.EntryPackedSize(i);
        const bool stored = zip.Catalogue[i].Central.method == engine::kMethodStored;
        const std::uint64_t saved = size == 0 || packed >= size ? 0 : (size - packed) * 100 / size;
        watch.EntryLine("  adding: " + OperandName(zip, i) + (stored ? " (stored 0%)" : " (deflated " + std::to_string(saved) + "%)"));
    }
}

}  // namespace cli
