/*
 * Worker threads take batches from one locked queue in order and run them outside the lock, each
 * with its own codec states, until the pool closes.
 */
#include "member_pool.h"

namespace engine {

WorkerCodecs::~WorkerCodecs() {
    FREEUNPACKSTATE(unpack_);
    FREEPACKSTATE(pack_);
}

VelunpackState* WorkerCodecs::Unpack() {
    // A failed attempt leaves null, so the next call tries again.
    if (!unpack_) unpack_ = NEWUNPACKSTATE();
    return unpack_;
}

VelpackState* WorkerCodecs::Pack() {
    if (!pack_) pack_ = NEWPACKSTATE();
    return pack_;
}

MemberPool::MemberPool(unsigned workers) {
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Serve(); });
}

MemberPool::~MemberPool() {
    // Empties the queue first: Serve() returns only on an empty queue, so batches left there would
    // still run before the joins.
    Stop();
    {
        std::lock_guard guard(lock_);
        closing_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void MemberPool::Submit(Work work) {
    {
        std::lock_guard guard(lock_);
        // Asked under the lock Stop() holds while setting the flag, so no batch slips in after the
        // queue was emptied.
        if (Stopping()) return;
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void MemberPool::Stop() {
    std::deque<Work> dropped;
    {
        std::lock_guard guard(lock_);
        stopping_.store(true, std::memory_order_relaxed);
        dropped.swap(queue_);
    }
    // Dropped outside the lock: what a batch holds may take its time to go.
    dropped.clear();
}

void MemberPool::Serve() {
    WorkerCodecs codecs;
    for (;;) {
        Work work;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [&] { return closing_ || !queue_.empty(); });
            // Past the wait, an empty queue means closing_ is set.
            if (queue_.empty()) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work(codecs);
    }
}

}  // namespace engine
