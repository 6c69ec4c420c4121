/*
 * Turns a plan of entries and their sizes, plus reports of entries begun, stepped and ended, into
 * a status line, a percentage and a closing summary. Entries must be planned before they are
 * reported, because an index outside the plan is ignored. Texts and percentages are worked out on
 * demand from the shared counters, while NeedsShowing also remembers what it last approved, so
 * asking it changes its next answer.
 */
#include "CommandProgress.h"

#include <QLocale>

#include <algorithm>
#include <chrono>

namespace {

constexpr int64_t kSpeedAfterMs = 1000;  // a speed needs time to mean something
constexpr int kSteps = 1000;             // the line changes at every thousandth

int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Units go up by 1000, not 1024: 12,345,678 bytes a second is divided twice and reads 12.3 MB/s.
// GB/s is the last unit, whatever the speed.
QString SpeedText(double bytesPerSecond) {
    const QLocale locale;
    static const char* const kUnits[] = {"kB/s", "MB/s", "GB/s"};
    if (bytesPerSecond < 1000) return locale.toString(static_cast<qlonglong>(bytesPerSecond)) + QStringLiteral(" B/s");
    double value = bytesPerSecond / 1000;
    int unit = 0;
    while (value >= 1000 && unit < 2) {
        value /= 1000;
        ++unit;
    }
    return locale.toString(value, 'f', 1) + QLatin1Char(' ') + QString::fromLatin1(kUnits[unit]);
}

// "0:42", "12:05", "1:02:03".
QString DurationText(int64_t seconds) {
    const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0) return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

}  // namespace

CommandProgress::CommandProgress(Clock clock) : clock_(clock ? std::move(clock) : Clock(SteadyMilliseconds)) {
    start_ = clock_();
}

void CommandProgress::Plan(int index, uint64_t bytes) {
    // A repeated index is refused by emplace, so its first size stays and the total doesn't grow.
    if (plan_.emplace(index, bytes).second) totalBytes_ += bytes;
}

void CommandProgress::EntryBegun(int index) {
    const auto it = plan_.find(index);
    if (it == plan_.end()) return;
    current_ = index;
    currentBytes_ = it->second;
    currentPercent_ = 0;
}

void CommandProgress::EntryDone(int index) {
    const auto it = plan_.find(index);
    if (it == plan_.end()) return;
    doneBytes_ += it->second;
    // The cap keeps the count within the plan if an entry is reported ended twice; BytesNow caps
    // the bytes likewise.
    done_ = std::min(done_ + 1, Files());
    if (index == current_) current_ = -1;
    currentPercent_ = 0;
}

void CommandProgress::Step(int percent) {
    if (current_ >= 0) currentPercent_ = std::clamp(percent, 0, 100);
}

uint64_t CommandProgress::BytesNow() const {
    // Hundreds and remainder are multiplied apart so that a huge size can't overflow: 250 bytes at
    // 50 percent give 2 * 50 + 50 * 50 / 100 = 125.
    const uint64_t now = doneBytes_ + (current_ >= 0 ? currentBytes_ / 100 * currentPercent_ +
                                                           currentBytes_ % 100 * currentPercent_ / 100
                                                     : 0);
    return std::min(now, totalBytes_);
}

int CommandProgress::OverallPercent() const {
    if (totalBytes_ > 0) return static_cast<int>(static_cast<double>(BytesNow()) * 100 / static_cast<double>(totalBytes_));
    return Files() > 0 ? done_ * 100 / Files() : 0;
}

QString CommandProgress::Line() const {
    const QLocale locale;
    // The entry at work counts as the next file: six done and one begun reads "file 7".
    const int file = std::min(done_ + (current_ >= 0 ? 1 : 0), Files());
    QString line = QStringLiteral("file %1 of %2").arg(locale.toString(std::max(file, 1)), locale.toString(Files()));
    const int64_t elapsed = clock_() - start_;
    const uint64_t bytes = BytesNow();
    if (elapsed >= kSpeedAfterMs && bytes > 0) {
        const double speed = static_cast<double>(bytes) * 1000 / static_cast<double>(elapsed);
        // Adding 0.5 rounds to the nearest second. With 4,000,000 of 10,000,000 bytes done in 2000
        // ms, the speed is 2,000,000 and 3 seconds are left.
        const auto left = static_cast<int64_t>(static_cast<double>(totalBytes_ - bytes) / speed + 0.5);
        line += QStringLiteral(", ") + SpeedText(speed) + QStringLiteral(", ") + DurationText(left) +
                QStringLiteral(" left");
    }
    return line;
}

bool CommandProgress::NeedsShowing() {
    // Widened to 64 bits before multiplying by kSteps. With 100,000 files the value changes every
    // 100 files.
    const int files = Files() > 0 ? static_cast<int>(int64_t{done_ + (current_ >= 0 ? 1 : 0)} * kSteps / Files()) : 0;
    const auto bytes = totalBytes_ > 0 ? static_cast<int64_t>(static_cast<double>(BytesNow()) * kSteps /
                                                              static_cast<double>(totalBytes_))
                                       : 0;
    if (files == shownFiles_ && bytes == shownBytes_) return false;
    shownFiles_ = files;
    shownBytes_ = bytes;
    return true;
}

QString CommandProgress::Summary(const QString& verb) const {
    const QLocale locale;
    return QStringLiteral("%1 of %2 files %3").arg(locale.toString(done_), locale.toString(Files()), verb);
}
