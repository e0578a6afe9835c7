#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <algorithm>

namespace peakwell {

// A list of at most `Capacity` values held in place: for short lists built
// many times a second (a meter's colour bands), which a vector would take
// from the heap each time.
template <typename T, std::size_t Capacity>
class FixedCapacityList {
public:
    void push_back(const T& value) {
        assert(count_ < Capacity);
        items_[count_++] = value;
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const T& operator[](std::size_t index) const { return items_[index]; }
    const T& back() const { return items_[count_ - 1]; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + count_; }

    bool operator==(const FixedCapacityList& other) const {
        return std::equal(begin(), end(), other.begin(), other.end());
    }

private:
    std::array<T, Capacity> items_{};
    std::size_t count_ = 0;
};

}  // namespace peakwell
