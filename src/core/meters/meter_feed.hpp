#pragma once

#include <map>
#include <memory>

#include "core/meters/channel_group.hpp"
#include "core/meters/meter_reading.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"
#include "core/platform/published.hpp"
#include "core/platform/stream.hpp"
#include "core/platform/subject.hpp"

namespace peakwell {

// The single source of current meter readings for everything that draws
// meters. It republishes each new readings map and tracks which faders are
// moving: a fader moves for 0.25 s after the last readings in which its
// value changed. One expiry task on the main loop clears motion that has
// run out, however many faders move.
//
// Made only through create(): the expiry task refers back weakly, so a feed
// that no shared_ptr owned would never end a fader's motion. Main thread
// only; the loop's clock is the uptime clock, and the loop must outlive the
// feed.
class MeterFeed : public std::enable_shared_from_this<MeterFeed> {
public:
    // Per group, channel index → uptime instant until which its fader moves.
    using MotionMap = std::map<ChannelGroup, std::map<int, double>>;

    static constexpr double faderMotionSeconds = 0.25;

    static std::shared_ptr<MeterFeed> create(MainLoop& loop);
    MeterFeed(const MeterFeed&) = delete;
    MeterFeed& operator=(const MeterFeed&) = delete;

    const ObjectWillChange& objectWillChange() const { return objectWillChange_; }
    // Sent once each change is in place (new readings, or fader motion that
    // ran out), in the same turn of the loop: a view that draws the feed
    // draws the change at once instead of on a later turn, and a turn
    // without a change sends nothing.
    Stream<Unit> changes() const { return Stream<Unit>::fromSubject(changed_); }
    // The readings last handed to update(), with their stream.
    const Published<ReadingsMap>& readings() const { return readings_; }

    // Takes a new readings map; an equal map changes nothing and notifies no
    // one. The feed keeps its own copy, written over the storage of the last.
    void update(const ReadingsMap& readings);
    // Whether the channel's fader counts as moving right now.
    bool isFaderMoving(ChannelGroup group, int channel) const;

    const MotionMap& faderMotionUntil() const { return faderMotionUntil_; }
    // Whether the expiry task is pending.
    bool hasPendingMotionExpiry() const { return motionExpiry_.active(); }

private:
    explicit MeterFeed(MainLoop& loop);
    void scheduleMotionExpiry();
    void expireMotion();

    MainLoop& loop_;
    ObjectWillChange objectWillChange_;
    Subject<Unit> changed_;
    Published<ReadingsMap> readings_;
    MotionMap faderMotionUntil_;
    Cancellable motionExpiry_;
};

}  // namespace peakwell
