#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace peakwell {

// Deadline-ordered work shared by the main-loop implementations. Entries
// with equal deadlines run in the order they were added. Not thread-safe:
// the owning loop serialises access.
class TimerQueue {
public:
    using Id = std::uint64_t;

    // `interval` > 0 makes the entry repeat at that interval.
    Id add(double deadline, double interval, std::function<void()> work);
    void remove(Id id);
    bool contains(Id id) const { return keys_.count(id) != 0; }
    bool empty() const { return entries_.empty(); }
    std::optional<double> nextDeadline() const;

    std::size_t size() const { return entries_.size(); }

    struct Due {
        double deadline;
        std::shared_ptr<std::function<void()>> work;
    };
    // Takes the earliest entry whose deadline is at or before `limit`. A
    // repeating entry is rescheduled at once, so its work may cancel it. The
    // caller runs the work (outside any lock it holds).
    //
    // A repeating entry that has fallen behind `now` by more than one interval
    // (the loop was blocked or the machine asleep) fires once and then skips
    // the missed intervals, keeping its phase, instead of firing for each.
    std::optional<Due> takeDue(double limit, double now = -std::numeric_limits<double>::infinity());

private:
    struct Entry {
        Id id;
        double interval;
        std::shared_ptr<std::function<void()>> work;
    };
    using Key = std::pair<double, std::uint64_t>;  // deadline, sequence

    std::map<Key, Entry> entries_;
    std::unordered_map<Id, Key> keys_;
    std::uint64_t sequence_ = 0;
    Id nextId_ = 1;
};

}  // namespace peakwell
