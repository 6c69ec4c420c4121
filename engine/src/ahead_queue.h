// The bookkeeping every kind of work done ahead shares: batches of a list's
// items handed out in list order, taken item by item. What the main thread
// passes over is dropped so that its worker moves on; an item its worker has
// not begun the main thread takes on itself rather than wait. `Batch` has a
// WorkBatch `sync` and `slots` that know their `position`; `Member` is the
// main thread's view of one slot, constructed from (batch, slot), with Skip().
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

namespace engine {

template <typename Batch, typename Member>
class AheadQueue {
public:
    std::size_t InFlight() const { return batches_.size(); }
    const std::deque<std::shared_ptr<Batch>>& Batches() const { return batches_; }
    void Add(std::shared_ptr<Batch> batch) { batches_.push_back(std::move(batch)); }

    // Goes to item `position`: drops the member taken before and the items
    // before `position` nobody took, and the batches used up.
    void MoveTo(std::size_t position) {
        if (current_) {
            current_->Skip();
            current_.reset();
        }
        while (!batches_.empty()) {
            Batch& front = *batches_.front();
            while (taken_ < front.slots.size() && front.slots[taken_].position < position)
                Member(front, taken_++).Skip();
            if (taken_ < front.slots.size()) break;
            batches_.pop_front();
            taken_ = 0;
        }
    }

    // Item `position`'s member when it was handed out and its worker has it
    // (valid until the next MoveTo); nothing otherwise.
    Member* Take(std::size_t position) {
        if (batches_.empty() || batches_.front()->slots[taken_].position != position) return nullptr;
        Batch& batch = *batches_.front();
        const std::size_t slot = taken_++;
        if (batch.sync.Claim(slot)) return nullptr;
        current_.emplace(batch, slot);
        return &*current_;
    }
    // The member given by Take is not to be used after all.
    void Drop() {
        if (current_) current_->Skip();
        current_.reset();
    }

    void Abandon() {
        for (auto& batch : batches_) batch->sync.Abandon();
    }

private:
    std::deque<std::shared_ptr<Batch>> batches_;
    std::size_t taken_ = 0;  // the front batch's slots before this one were taken
    std::optional<Member> current_;
};

}  // namespace engine
