// A batch of members on their way between one worker and the main thread:
// for each member, what the worker learns first (its facts), its output in
// blocks with the progress reports that came after each block, and its end.
// The worker does not run further ahead than `limit` bytes of output the main
// thread has not taken yet; the main thread takes the members in order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace engine {

struct OutputChunk {
    std::vector<std::uint8_t> data;
    std::vector<std::uint16_t> progress;  // reported after `data` went out
};

class WorkBatch {
public:
    WorkBatch(std::size_t members, std::size_t limit) : members_(members), limit_(limit) {}

    std::size_t Size() const { return members_.size(); }

    // The worker's side. Publish waits while the batch holds `limit` bytes or
    // more; it gives false once the batch was abandoned (the chunk is dropped).
    void FactsKnown(std::size_t member);
    bool Publish(std::size_t member, OutputChunk chunk);
    void Finish(std::size_t member);
    // False for a member the main thread passed over (or when all were abandoned).
    bool Wanted(std::size_t member) const;

    // The main thread's side.
    void WaitFacts(std::size_t member);
    // The next chunk of `member`; false once it is finished and every chunk taken.
    bool Next(std::size_t member, OutputChunk& chunk);
    // Nothing more of `member` is taken: what it holds goes, and what its
    // worker makes of it from now on is dropped.
    void Skip(std::size_t member);
    // The same for every member.
    void Abandon();

private:
    struct Member {
        bool factsKnown = false;
        bool finished = false;
        bool skipped = false;
        std::deque<OutputChunk> chunks;
    };

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Member> members_;
    std::size_t limit_;
    std::size_t held_ = 0;
    bool abandoned_ = false;
};

}  // namespace engine
