// Worker threads for the codec work of many entries. Work is handed in as
// batches that run in the order they came, each on one worker with that
// worker's codec states, so the earliest batch not yet done is always in a
// worker's hands: a caller that waits for its batches in order never waits
// for one nobody works on. Everything the user sees (messages, questions,
// progress, writes to the archive or the target) stays with the caller; the
// workers only read and compute.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "velunpack/velunpack.h"
#include "velpack/velpack.h"

namespace engine {

// The codec states of one worker, made at its first use and kept for its life.
class WorkerCodecs {
public:
    WorkerCodecs() = default;
    ~WorkerCodecs();
    WorkerCodecs(const WorkerCodecs&) = delete;
    WorkerCodecs& operator=(const WorkerCodecs&) = delete;
    VelunpackState* Unpack();  // null when its memory cannot be had
    VelpackState* Pack();

private:
    VelunpackState* unpack_ = nullptr;
    VelpackState* pack_ = nullptr;
};

class MemberPool {
public:
    using Work = std::function<void(WorkerCodecs&)>;

    explicit MemberPool(unsigned workers);
    // Stops and joins the workers; work not begun is dropped.
    ~MemberPool();
    MemberPool(const MemberPool&) = delete;
    MemberPool& operator=(const MemberPool&) = delete;

    unsigned Workers() const { return static_cast<unsigned>(threads_.size()); }
    void Submit(Work work);
    // The work in hand is to stop at its next block (it asks Stopping()), and
    // queued work is dropped: after a cancel or a failure nothing goes on.
    void Stop();
    bool Stopping() const { return stopping_.load(std::memory_order_relaxed); }

private:
    void Serve();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Work> queue_;
    bool closing_ = false;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

}  // namespace engine
