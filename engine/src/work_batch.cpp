#include "work_batch.h"

#include <chrono>

namespace engine {

namespace {

// The longest the main thread waits awake for a worker.
constexpr auto kAwakeWait = std::chrono::microseconds(20);

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

template <class Ready>
bool WorkBatch::ShortlyTrue(Ready&& ready) {
    if (ready()) return true;
    const auto until = std::chrono::steady_clock::now() + kAwakeWait;
    for (;;) {
        for (int k = 0; k < 32; ++k) {
            Pause();
            if (ready()) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
    }
}

void WorkBatch::FactsKnown(std::size_t member) {
    {
        std::lock_guard guard(lock_);
        members_[member].factsKnown.store(true, std::memory_order_release);
    }
    changed_.notify_all();
}

bool WorkBatch::Publish(std::size_t member, OutputChunk chunk) {
    std::unique_lock guard(lock_);
    Member& m = members_[member];
    changed_.wait(guard, [&] { return !Wanted(member) || held_ < limit_; });
    if (!Wanted(member)) return false;
    held_ += chunk.data.size();
    m.chunks.push_back(std::move(chunk));
    m.published.fetch_add(1, std::memory_order_release);
    guard.unlock();
    changed_.notify_all();
    return true;
}

void WorkBatch::Finish(std::size_t member) {
    {
        std::lock_guard guard(lock_);
        members_[member].factsKnown.store(true, std::memory_order_release);
        members_[member].finished.store(true, std::memory_order_release);
    }
    changed_.notify_all();
}

void WorkBatch::WaitFacts(std::size_t member) {
    if (complete_.load(std::memory_order_acquire)) return;
    std::atomic<bool>& known = members_[member].factsKnown;
    if (ShortlyTrue([&] { return known.load(std::memory_order_acquire); })) return;
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return known.load(std::memory_order_relaxed); });
}

bool WorkBatch::Take(Member& m, OutputChunk& chunk) {
    if (m.taken == m.chunks.size()) return false;
    chunk = std::move(m.chunks[m.taken++]);
    ++m.consumed;
    held_ -= chunk.data.size();
    if (m.taken == m.chunks.size()) {
        m.chunks.clear();
        m.taken = 0;
    }
    return true;
}

bool WorkBatch::Next(std::size_t member, OutputChunk& chunk) {
    Member& m = members_[member];
    // The worker is gone: everything it made is there.
    if (complete_.load(std::memory_order_acquire)) return Take(m, chunk);
    ShortlyTrue([&] {
        return m.finished.load(std::memory_order_acquire) || m.published.load(std::memory_order_acquire) > m.consumed;
    });
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return m.finished.load(std::memory_order_relaxed) || m.taken < m.chunks.size(); });
    if (!Take(m, chunk)) return false;
    guard.unlock();
    changed_.notify_all();
    return true;
}

void WorkBatch::Skip(std::size_t member) {
    {
        std::lock_guard guard(lock_);
        Member& m = members_[member];
        m.skipped.store(true, std::memory_order_relaxed);
        for (std::size_t k = m.taken; k < m.chunks.size(); ++k) held_ -= m.chunks[k].data.size();
        m.chunks.clear();
        m.taken = 0;
    }
    changed_.notify_all();
}

void WorkBatch::Abandon() {
    {
        std::lock_guard guard(lock_);
        abandoned_.store(true, std::memory_order_relaxed);
        for (Member& m : members_) {
            m.chunks.clear();
            m.taken = 0;
        }
        held_ = 0;
    }
    changed_.notify_all();
}

}  // namespace engine
