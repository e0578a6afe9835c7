#pragma once

#include "core/platform/native_socket.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace peakwell {

// The file descriptors a main loop watches, with their callbacks. Shared by
// the poll-based and the virtual-time loops. Not thread-safe.
class DescriptorWatchers {
public:
    using Id = std::uint64_t;

    Id add(int fd, short events, std::function<void()> ready);
    void remove(Id id);
    bool empty() const { return watchers_.empty(); }

    // Appends one pollfd per watcher, in the order dispatch() expects.
    void appendPollSet(std::vector<pollfd>& set) const;
    // Calls the watchers whose descriptors are ready in `set`, starting at
    // `offset` (the entries appendPollSet() wrote). A watcher removed by an
    // earlier callback in the same round is skipped.
    void dispatch(const std::vector<pollfd>& set, std::size_t offset);

private:
    struct Watcher {
        int fd;
        short events;
        std::shared_ptr<std::function<void()>> ready;
    };
    std::map<Id, Watcher> watchers_;
    Id nextId_ = 1;
};

}  // namespace peakwell
