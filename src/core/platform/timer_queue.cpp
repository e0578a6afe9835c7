/*
 * Keeps work in a map sorted by deadline and then by a rising sequence number, with a second map
 * from id to key so that removal needs no search. The two maps change together: an id is in one
 * exactly while its entry is in the other.
 */
#include "core/platform/timer_queue.hpp"

#include <cmath>

namespace peakwell {

TimerQueue::Id TimerQueue::add(double deadline, double interval, std::function<void()> work) {
    const Id id = nextId_++;
    const Key key{deadline, sequence_++};
    entries_.emplace(key, Entry{id, interval, std::make_shared<std::function<void()>>(std::move(work))});
    keys_.emplace(id, key);
    return id;
}

void TimerQueue::remove(Id id) {
    const auto found = keys_.find(id);
    // An id whose one-shot work was already taken is no longer here, so a late cancel does
    // nothing.
    if (found == keys_.end()) return;
    entries_.erase(found->second);
    keys_.erase(found);
}

std::optional<double> TimerQueue::nextDeadline() const {
    if (entries_.empty()) return std::nullopt;
    return entries_.begin()->first.first;
}

std::optional<TimerQueue::Due> TimerQueue::takeDue(double limit, double now) {
    if (entries_.empty()) return std::nullopt;
    auto first = entries_.begin();
    const double deadline = first->first.first;
    if (deadline > limit) return std::nullopt;
    Entry entry = std::move(first->second);
    entries_.erase(first);
    keys_.erase(entry.id);
    auto work = entry.work;
    if (entry.interval > 0) {
        double next = deadline + entry.interval;
        // With deadline 10, interval 2 and now 15, next starts at 12, floor(3 / 2 + 1) = 2
        // intervals are added, and the entry lands on 16, still in phase.
        if (next < now) next += std::floor((now - next) / entry.interval + 1) * entry.interval;
        const Key key{next, sequence_++};
        keys_.emplace(entry.id, key);
        entries_.emplace(key, std::move(entry));
    }
    return Due{deadline, std::move(work)};
}

}  // namespace peakwell
