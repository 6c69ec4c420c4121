// A batch of members on their way between one worker and the main thread:
// for each member, what the worker learns first (its facts), its output in
// chunks of the library's writes and progress reports, and its end.
// The worker does not run further ahead than `limit` bytes of output the main
// thread has not taken yet; the main thread takes the members in order. Once
// the worker has finished the whole batch, the main thread takes the rest
// without a lock: an archive of many small entries costs no more than that.
// A member its worker has not begun yet the main thread may take on itself
// rather than wait (a worker the system left waiting stalls nobody).
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine {

// What a library did with a member on a worker: the bytes it wrote and, in
// order, each of its reads, writes and progress reports. The main thread does
// them again step by step, so that the writes it makes are the very writes the
// library would have made through it (a full disk stops at the same one), with
// the same reports between them, and a cancel stops the member where it would
// have stopped the library: at its next read or write, while a report that
// came last leaves the member done.
struct OutputChunk {
    std::vector<std::uint8_t> data;
    // A write of n bytes of `data`: n (a library writes a block or less at a
    // time, far below kReadStep); a read: kReadStep; a report of p percent:
    // kReportStep | p.
    std::vector<std::uint32_t> steps;
    std::uint8_t part = 0;  // which of a member's outputs (one that has several)

    static constexpr std::uint32_t kReportStep = 0x80000000u;
    static constexpr std::uint32_t kReadStep = 0x40000000u;

    void Read() { steps.push_back(kReadStep); }
    void Write(const std::uint8_t* bytes, std::size_t count) {
        if (count == 0) return;  // a write of nothing reaches no file
        data.insert(data.end(), bytes, bytes + count);
        steps.push_back(static_cast<std::uint32_t>(count));
    }
    void Report(std::uint16_t percent) { steps.push_back(kReportStep | percent); }
    bool Empty() const { return steps.empty(); }
    void Clear() {
        data.clear();
        steps.clear();
    }

    // How a replay ended: every step done, stopped by a cancel before a read
    // or a write, or by a write the output refused.
    enum class End { Done, Cancelled, Refused };
    // The steps again in order: cancelled() before each read and write (the
    // library does nothing more once the user cancelled), write(bytes, count)
    // -> bool, report(percent).
    template <class Cancelled, class Write, class Report>
    End Replay(Cancelled&& cancelled, Write&& write, Report&& report) const {
        return ReplaySteps(steps.data(), steps.size(), data.data(), cancelled, write, report);
    }
    template <class Cancelled, class Write, class Report>
    static End ReplaySteps(const std::uint32_t* steps, std::size_t count, const std::uint8_t* data,
                           Cancelled&& cancelled, Write&& write, Report&& report) {
        std::size_t at = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t step = steps[k];
            if (step & kReportStep) {
                report(static_cast<std::uint16_t>(step & 0xFFFFu));
                continue;
            }
            if (cancelled()) return End::Cancelled;
            if (step == kReadStep) continue;
            if (!write(data + at, static_cast<std::size_t>(step))) return End::Refused;
            at += step;
        }
        return End::Done;
    }
};

// The last steps of a member (reads and reports, no data) when there are no
// more than kSteps: they travel with its result, so that a small member costs
// the main thread one cache line of what its worker wrote.
struct StepTail {
    static constexpr std::size_t kSteps = 8;
    std::array<std::uint32_t, kSteps> steps{};
    std::uint8_t count = 0;

    template <class Cancelled, class Write, class Report>
    OutputChunk::End Replay(Cancelled&& cancelled, Write&& write, Report&& report) const {
        return OutputChunk::ReplaySteps(steps.data(), count, nullptr, cancelled, write, report);
    }
};

class WorkBatch {
public:
    WorkBatch(std::size_t members, std::size_t limit) : members_(members), limit_(limit) {}

    std::size_t Size() const { return members_.size(); }

    // The worker's side. Publish waits while the batch holds `limit` bytes or
    // more; it gives false once the member is no longer wanted (the chunk is
    // dropped). Complete follows the last member's Finish.
    // True when the worker may begin `member`: the main thread did not take it on.
    bool Begin(std::size_t member) {
        std::uint8_t queued = kQueued;
        return members_[member].owner.compare_exchange_strong(queued, kWorker, std::memory_order_acq_rel);
    }
    void FactsKnown(std::size_t member);
    bool Publish(std::size_t member, OutputChunk chunk);
    // Publishes `chunk` unless it is empty or `dropped`, and empties it;
    // `dropped` is set once the member is no longer wanted.
    void Hand(std::size_t member, OutputChunk& chunk, bool& dropped) {
        if (chunk.Empty()) return;
        if (!dropped && !Publish(member, std::move(chunk))) dropped = true;
        chunk.Clear();
    }
    // At the member's end: what `chunk` still holds goes into `tail` when it
    // is a few steps without data, else it is handed on.
    void HandLast(std::size_t member, OutputChunk& chunk, StepTail& tail, bool& dropped) {
        if (!chunk.data.empty() || chunk.steps.size() > StepTail::kSteps) return Hand(member, chunk, dropped);
        std::copy(chunk.steps.begin(), chunk.steps.end(), tail.steps.begin());
        tail.count = static_cast<std::uint8_t>(chunk.steps.size());
        chunk.steps.clear();
    }
    void Finish(std::size_t member);
    void Complete() { complete_.store(true, std::memory_order_release); }
    // False for a member the main thread passed over, or once all were abandoned.
    bool Wanted(std::size_t member) const {
        return !abandoned_.load(std::memory_order_relaxed) &&
               !members_[member].skipped.load(std::memory_order_relaxed);
    }

    // The main thread's side. Claim is true when it takes `member` on itself,
    // its worker not having begun it; the worker then passes it over.
    bool Claim(std::size_t member) {
        std::uint8_t queued = kQueued;
        return members_[member].owner.compare_exchange_strong(queued, kMainThread, std::memory_order_acq_rel);
    }
    void WaitFacts(std::size_t member);
    // The next chunk of `member`; false once it is finished and every chunk taken.
    bool Next(std::size_t member, OutputChunk& chunk);
    // Nothing more of `member` is taken: what it holds goes, and what its
    // worker makes of it from now on is dropped.
    void Skip(std::size_t member);
    // The same for every member.
    void Abandon();

private:
    static constexpr std::uint8_t kQueued = 0, kWorker = 1, kMainThread = 2;
    struct Member {
        std::atomic<std::uint8_t> owner{kQueued};
        // Set under the lock, read without it too.
        std::atomic<bool> factsKnown{false};
        std::atomic<bool> finished{false};
        std::atomic<std::size_t> published{0};  // chunks ever published
        std::atomic<bool> skipped{false};
        std::vector<OutputChunk> chunks;  // from `taken` on not yet taken
        std::size_t taken = 0;
        std::size_t consumed = 0;  // chunks ever taken (the main thread's)
    };
    bool Take(Member& m, OutputChunk& chunk);
    // Waits a few microseconds for `ready`, without the lock: a member of a
    // few bytes is done sooner than a thread sleeps and is woken. False when
    // it did not come.
    template <class Ready>
    static bool ShortlyTrue(Ready&& ready);

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Member> members_;
    std::size_t limit_;
    std::size_t held_ = 0;
    std::atomic<bool> abandoned_{false};
    std::atomic<bool> complete_{false};
};

}  // namespace engine
