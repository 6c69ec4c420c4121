#include "platform/file_faults.h"

#include <signal.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>

namespace platform::faults {
namespace {

struct Plan {
    std::mutex lock;
    int shortWriteCountdown = 0;  // 0: none armed
    long shortWriteBytes = 0;
    bool allWritesFail = false;
    std::set<HFILE> failingHandles;
    int failReadCountdown = 0;
    int failWritesCountdown = 0;  // 0: none armed
    std::uint64_t freeSpaceLimit = std::numeric_limits<std::uint64_t>::max();
    int killCountdown = 0;  // 0: none armed
    long changes = 0;
};

Plan& ThePlan() {
    static Plan plan;
    return plan;
}

}  // namespace

void ShortWriteAt(int n, long bytes) {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    p.shortWriteCountdown = std::max(n, 1);
    p.shortWriteBytes = std::max(bytes, 0L);
}

void FailAllWrites() {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    p.allWritesFail = true;
}

void FailReadsOn(HFILE file) {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    p.failingHandles.insert(file);
}

void FailReadAt(int n) {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    p.failReadCountdown = std::max(n, 1);
}

void FailWritesFrom(int n) {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    p.failWritesCountdown = std::max(n, 1);
}

void LimitFreeSpace(std::uint64_t bytes) {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    p.freeSpaceLimit = bytes;
}

void KillAtChange(int n) {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    p.killCountdown = std::max(n, 1);
}

void Reset() {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    p.shortWriteCountdown = 0;
    p.shortWriteBytes = 0;
    p.allWritesFail = false;
    p.failingHandles.clear();
    p.failReadCountdown = 0;
    p.failWritesCountdown = 0;
    p.freeSpaceLimit = std::numeric_limits<std::uint64_t>::max();
    p.killCountdown = 0;
}

long AllowedWrite(long requested) {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    if (p.allWritesFail) return 0;
    if (p.failWritesCountdown > 0 && --p.failWritesCountdown == 0) {
        p.allWritesFail = true;
        return 0;
    }
    if (p.shortWriteCountdown > 0 && --p.shortWriteCountdown == 0) return std::min(requested, p.shortWriteBytes);
    return requested;
}

bool ReadFails(HFILE file) {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    if (p.failReadCountdown > 0 && --p.failReadCountdown == 0) return true;
    return p.failingHandles.count(file) != 0;
}

std::uint64_t ReportedFreeSpace(std::uint64_t actual) {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    return std::min(actual, p.freeSpaceLimit);
}

bool DataFaultsArmed() {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    return p.shortWriteCountdown > 0 || p.allWritesFail || p.failWritesCountdown > 0 || !p.failingHandles.empty() ||
           p.failReadCountdown > 0;
}

long ChangesMade() {
    auto& p = ThePlan();
    std::lock_guard guard(p.lock);
    return p.changes;
}

void BeforeChange() {
    auto& p = ThePlan();
    bool die = false;
    {
        std::lock_guard guard(p.lock);
        ++p.changes;
        die = p.killCountdown > 0 && --p.killCountdown == 0;
    }
    if (die) ::raise(SIGKILL);
}

}  // namespace platform::faults
