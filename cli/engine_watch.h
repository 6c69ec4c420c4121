// What tarvo-cli makes of an engine operation's three events while it runs:
// the progress line, the per-entry lines of -v, the entry the engine's
// messages are about, and the Cancel request of SIGINT and SIGTERM, passed on
// at the next event (the codecs send one per block).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/zip_file.h"
#include "options.h"

namespace cli {

class EngineWatch {
public:
    // Takes over the events of `zip` until destroyed. -q silences the line and
    // the entry lines; -v prints an entry line as each entry is tested or
    // extracted; entry lines go to stderr when stdout carries data (--stdout, add to "-").
    EngineWatch(engine::TZipFile& zip, const Options& options);
    ~EngineWatch();
    EngineWatch(const EngineWatch&) = delete;
    EngineWatch& operator=(const EngineWatch&) = delete;

    // An entry line of -v that the command makes itself ("adding: ...").
    void EntryLine(const std::string& text);
    bool Verbose() const { return verbose_; }

    // The bytes each entry of the command stands for, by the name the
    // engine's status texts give it ("Adding : PATH", "Testing : NAME..."):
    // the overall percentage then follows the bytes of the whole command, the
    // entry in hand counted by its step, in place of the engine's count of
    // entries done (which a single large file leaves at 0 %).
    void PlanBytes(std::unordered_map<std::string, std::uint64_t> bytes);
    // Whether the progress line is drawn, so that a plan is worth making.
    bool ShowsProgress() const;

private:
    void OnStatus(const std::string& text);
    void OnOverall(std::uint16_t percent);
    void OnStep(std::uint16_t percent);
    void PassOnInterrupt();
    void EndEntry();
    // The planned entry a status text turns to, or the end of the one in hand.
    void FollowPlan(std::string_view text);
    unsigned PlannedOverall() const;

    engine::TZipFile& zip_;
    bool verbose_;
    std::FILE* lines_;
    bool testing_ = false;
    std::unordered_map<std::string, std::uint64_t> plan_;
    std::uint64_t plannedTotal_ = 0;
    std::uint64_t plannedDone_ = 0;  // the bytes of the entries done
    std::string inHand_;             // the planned entry in hand, empty between entries
    std::uint64_t inHandBytes_ = 0;
    unsigned inHandStep_ = 0;
};

// The -v lines of an add ("  adding: NAME (deflated 62%)") for the first
// `count` entries of the catalogue, where an add puts the entries it made.
void PrintAddedEntries(EngineWatch& watch, const engine::TZipFile& zip, std::size_t count);

// For the message hooks: the entry the running operation is at (empty when
// none), so that messages name it; and the note that one was shown about it.
std::string EntryInProgress();
void NoteEntryMessage();

}  // namespace cli
