#include "platform/file_faults.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <set>

namespace platform::faults {
namespace {

struct Plan {
    int shortWriteCountdown = 0;  // 0: none armed
    long shortWriteBytes = 0;
    bool allWritesFail = false;
    std::set<HFILE> failingHandles;
    int failReadCountdown = 0;
    int failWritesCountdown = 0;  // 0: none armed
    std::uint64_t freeSpaceLimit = std::numeric_limits<std::uint64_t>::max();
    int killCountdown = 0;  // 0: none armed
    long changes = 0;       // never reset: a count since the process started
};

struct LockedPlan {
    std::mutex lock;
    Plan plan;
};

// Whether any read or write fault is armed: ordinary handles then pass
// every transfer by without taking the plan's lock.
std::atomic<bool> gReadFaultsArmed{false};
std::atomic<bool> gWriteFaultsArmed{false};

LockedPlan& TheLockedPlan() {
    static LockedPlan locked;
    return locked;
}

// Runs `f` on the plan under its lock and gives back what `f` returns.
template <typename F>
auto WithPlan(F f) {
    LockedPlan& locked = TheLockedPlan();
    std::lock_guard guard(locked.lock);
    return f(locked.plan);
}

}  // namespace

void ShortWriteAt(int n, long bytes) {
    gWriteFaultsArmed = true;
    WithPlan([&](Plan& p) {
        p.shortWriteCountdown = std::max(n, 1);
        p.shortWriteBytes = std::max(bytes, 0L);
    });
}

void FailAllWrites() {
    gWriteFaultsArmed = true;
    WithPlan([](Plan& p) { p.allWritesFail = true; });
}

void FailReadsOn(HFILE file) {
    gReadFaultsArmed = true;
    WithPlan([&](Plan& p) { p.failingHandles.insert(file); });
}

void FailReadAt(int n) {
    gReadFaultsArmed = true;
    WithPlan([&](Plan& p) { p.failReadCountdown = std::max(n, 1); });
}

void FailWritesFrom(int n) {
    gWriteFaultsArmed = true;
    WithPlan([&](Plan& p) { p.failWritesCountdown = std::max(n, 1); });
}

void LimitFreeSpace(std::uint64_t bytes) {
    WithPlan([&](Plan& p) { p.freeSpaceLimit = bytes; });
}

void KillAtChange(int n) {
    WithPlan([&](Plan& p) { p.killCountdown = std::max(n, 1); });
}

void Reset() {
    WithPlan([](Plan& p) {
        const long changes = p.changes;
        p = Plan{};
        p.changes = changes;
        gReadFaultsArmed = false;
        gWriteFaultsArmed = false;
    });
}

long AllowedWrite(long requested) {
    if (!gWriteFaultsArmed.load(std::memory_order_relaxed)) return requested;
    return WithPlan([&](Plan& p) {
        if (p.allWritesFail) return 0L;
        if (p.failWritesCountdown > 0 && --p.failWritesCountdown == 0) {
            p.allWritesFail = true;
            return 0L;
        }
        if (p.shortWriteCountdown > 0 && --p.shortWriteCountdown == 0) return std::min(requested, p.shortWriteBytes);
        return requested;
    });
}

bool ReadFails(HFILE file) {
    if (!gReadFaultsArmed.load(std::memory_order_relaxed)) return false;
    return WithPlan([&](Plan& p) {
        if (p.failReadCountdown > 0 && --p.failReadCountdown == 0) return true;
        return p.failingHandles.count(file) != 0;
    });
}

std::uint64_t ReportedFreeSpace(std::uint64_t actual) {
    return WithPlan([&](Plan& p) { return std::min(actual, p.freeSpaceLimit); });
}

bool DataFaultsArmed() {
    return WithPlan([](Plan& p) {
        return p.shortWriteCountdown > 0 || p.allWritesFail || p.failWritesCountdown > 0 ||
               !p.failingHandles.empty() || p.failReadCountdown > 0;
    });
}

long ChangesMade() {
    return WithPlan([](Plan& p) { return p.changes; });
}

void BeforeChange() {
    const bool die = WithPlan([](Plan& p) {
        ++p.changes;
        return p.killCountdown > 0 && --p.killCountdown == 0;
    });
    if (die) ::raise(SIGKILL);
}

}  // namespace platform::faults
