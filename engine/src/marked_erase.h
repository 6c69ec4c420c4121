// Closing up a list after many of its items were marked to go: one pass,
// where erasing each on the spot would move the rest of the list every time.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

// Takes the items marked in `marks` out of `list` in one pass, when Apply is
// called or at the end of the scope at the latest; the marks are spent then.
template <typename T>
class MarkedErase {
public:
    MarkedErase(std::vector<T>& list, std::vector<bool>& marks) : list_(list), marks_(marks) {}
    ~MarkedErase() { Apply(); }
    MarkedErase(const MarkedErase&) = delete;
    MarkedErase& operator=(const MarkedErase&) = delete;
    void Apply() {
        if (marks_.empty()) return;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list_.size(); ++i)
            if (i >= marks_.size() || !marks_[i]) {
                if (kept != i) list_[kept] = std::move(list_[i]);
                ++kept;
            }
        list_.resize(kept);
        marks_.clear();
    }

private:
    std::vector<T>& list_;
    std::vector<bool>& marks_;
};

}  // namespace engine
