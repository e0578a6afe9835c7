/*
 * Keeps watchers in a map ordered by id, and matches poll results to them by position alone. The
 * watchers must therefore stay the same between appendPollSet() and the dispatch() that reads its
 * entries.
 */
#include "core/platform/descriptor_watchers.hpp"

namespace peakwell {

DescriptorWatchers::Id DescriptorWatchers::add(int fd, short events, std::function<void()> ready) {
    const Id id = nextId_++;
    // The callback is shared so that dispatch()'s snapshot keeps it alive even when it removes its
    // own watcher while running.
    watchers_.emplace(id, Watcher{fd, events, std::make_shared<std::function<void()>>(std::move(ready))});
    return id;
}

void DescriptorWatchers::remove(Id id) { watchers_.erase(id); }

void DescriptorWatchers::appendPollSet(std::vector<pollfd>& set) const {
    for (const auto& [id, watcher] : watchers_) set.push_back(native_socket::pollEntry(watcher.fd, watcher.events));
}

void DescriptorWatchers::dispatch(const std::vector<pollfd>& set, std::size_t offset) {
    // Snapshot the ids in poll-set order; callbacks may add or remove watchers.
    std::vector<std::pair<Id, std::shared_ptr<std::function<void()>>>> order;
    order.reserve(watchers_.size());
    for (const auto& [id, watcher] : watchers_) order.emplace_back(id, watcher.ready);
    for (std::size_t i = 0; i < order.size() && offset + i < set.size(); ++i) {
        const short revents = set[offset + i].revents;
        if (revents == 0) continue;
        // The snapshot still lists watchers removed during this round, so the map decides.
        if (watchers_.count(order[i].first) == 0) continue;
        (*order[i].second)();
    }
}

}  // namespace peakwell
