// Timing contenders side by side: each round runs every contender once, in an
// order that rotates from round to round, so a load on the shared machine falls
// on all of them alike. A figure is the median over the rounds, and a ratio the
// median of the rounds' own ratios, which one slow round cannot move.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace bench {

class InterleavedRounds {
public:
    // Adds a contender; its index names it in the results. `prepare`, when
    // given, runs untimed before each of its runs (a fresh input, say).
    std::size_t Add(std::function<void()> run, std::function<void()> prepare = {}) {
        runs_.push_back(std::move(run));
        prepares_.push_back(std::move(prepare));
        seconds_.emplace_back();
        return runs_.size() - 1;
    }

    // At least `minRounds` rounds, and more until `minSeconds` have passed in all.
    void Run(int minRounds, double minSeconds = 0) {
        double total = 0;
        for (int round = 0; round < minRounds || total < minSeconds; ++round) {
            for (std::size_t k = 0; k < runs_.size(); ++k) {
                const std::size_t i = (k + static_cast<std::size_t>(round)) % runs_.size();
                if (prepares_[i]) prepares_[i]();
                const auto t0 = std::chrono::steady_clock::now();
                runs_[i]();
                const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                seconds_[i].push_back(t);
                total += t;
            }
        }
    }

    double MedianSeconds(std::size_t i) const { return Median(seconds_[i]); }

    // Median over the rounds of a's time over b's (above 1: b is faster).
    double MedianRatio(std::size_t a, std::size_t b) const {
        std::vector<double> ratios;
        for (std::size_t r = 0; r < seconds_[a].size() && r < seconds_[b].size(); ++r)
            ratios.push_back(seconds_[a][r] / seconds_[b][r]);
        return Median(ratios);
    }

private:
    static double Median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    std::vector<std::function<void()>> runs_;
    std::vector<std::function<void()>> prepares_;
    std::vector<std::vector<double>> seconds_;
};

}  // namespace bench
