// The progress of a command over many entries, as the archive window's status
// line and overall gauge show it: which file of how many, the share of the
// command's bytes done (the file at work counted by its own gauge), the speed
// and the time left; and, for a command cut short, how many files it did.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>

class CommandProgress {
public:
    // Milliseconds from any start; a steady clock unless a test gives its own.
    using Clock = std::function<int64_t()>;
    explicit CommandProgress(Clock clock = {});

    // An entry the command will work on, with its size; each counts once.
    void Plan(int index, uint64_t bytes);
    // The engine's reports: an entry begun and ended (others than planned are
    // not counted), the share of the entry at work, 0 to 100.
    void EntryBegun(int index);
    void EntryDone(int index);
    void Step(int percent);

    int Files() const { return static_cast<int>(plan_.size()); }
    int Done() const { return done_; }
    // Of every planned byte; of the files when they hold none.
    int OverallPercent() const;
    // "file 7,264 of 100,000", then, once a second has passed, ", 12.3 MB/s, 0:42 left".
    QString Line() const;
    // True when the line says something new enough to be shown again: at the
    // start, then at each thousandth more of the files or of the bytes.
    bool NeedsShowing();
    // "7,264 of 100,000 files extracted" for the verb "extracted".
    QString Summary(const QString& verb) const;

private:
    uint64_t BytesNow() const;

    Clock clock_;
    int64_t start_ = 0;
    std::unordered_map<int, uint64_t> plan_;
    uint64_t totalBytes_ = 0;
    uint64_t doneBytes_ = 0;  // of the entries ended
    int done_ = 0;
    int current_ = -1;  // the planned entry at work, or -1
    uint64_t currentBytes_ = 0;
    int currentPercent_ = 0;
    int shownFiles_ = -1;
    int64_t shownBytes_ = -1;
};
