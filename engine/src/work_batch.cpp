#include "work_batch.h"

namespace engine {

void WorkBatch::FactsKnown(std::size_t member) {
    {
        std::lock_guard guard(lock_);
        members_[member].factsKnown = true;
    }
    changed_.notify_all();
}

bool WorkBatch::Publish(std::size_t member, OutputChunk chunk) {
    std::unique_lock guard(lock_);
    Member& m = members_[member];
    changed_.wait(guard, [&] { return abandoned_ || m.skipped || held_ < limit_; });
    if (abandoned_ || m.skipped) return false;
    held_ += chunk.data.size();
    members_[member].chunks.push_back(std::move(chunk));
    guard.unlock();
    changed_.notify_all();
    return true;
}

void WorkBatch::Finish(std::size_t member) {
    {
        std::lock_guard guard(lock_);
        members_[member].factsKnown = members_[member].finished = true;
    }
    changed_.notify_all();
}

bool WorkBatch::Wanted(std::size_t member) const {
    std::lock_guard guard(lock_);
    return !abandoned_ && !members_[member].skipped;
}

void WorkBatch::WaitFacts(std::size_t member) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return members_[member].factsKnown; });
}

bool WorkBatch::Next(std::size_t member, OutputChunk& chunk) {
    std::unique_lock guard(lock_);
    Member& m = members_[member];
    changed_.wait(guard, [&] { return m.finished || !m.chunks.empty(); });
    if (m.chunks.empty()) return false;
    chunk = std::move(m.chunks.front());
    m.chunks.pop_front();
    held_ -= chunk.data.size();
    guard.unlock();
    changed_.notify_all();
    return true;
}

void WorkBatch::Skip(std::size_t member) {
    {
        std::lock_guard guard(lock_);
        Member& m = members_[member];
        m.skipped = true;
        for (const OutputChunk& chunk : m.chunks) held_ -= chunk.data.size();
        m.chunks.clear();
    }
    changed_.notify_all();
}

void WorkBatch::Abandon() {
    {
        std::lock_guard guard(lock_);
        abandoned_ = true;
        for (Member& m : members_) m.chunks.clear();
        held_ = 0;
    }
    changed_.notify_all();
}

}  // namespace engine
