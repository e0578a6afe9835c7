/*
 * Turns successive readings maps into stored readings plus a deadline for each fader that moved.
 * An update compares the new map with the stored one, renews or drops deadlines, then overwrites
 * the stored map, arms the expiry task and signals the change. The task later removes deadlines
 * that have passed and arms itself again while others remain. Both paths finish their state
 * changes before they send on changed_.
 */
#include "core/meters/meter_feed.hpp"

#include <algorithm>

namespace peakwell {

std::shared_ptr<MeterFeed> MeterFeed::create(MainLoop& loop) { return std::shared_ptr<MeterFeed>(new MeterFeed(loop)); }

MeterFeed::MeterFeed(MainLoop& loop) : loop_(loop), readings_(objectWillChange_, ReadingsMap{}) {}

void MeterFeed::update(const ReadingsMap& readings) {
    if (readings == readings_.get()) return;

    const double now = loop_.now();
    const double until = now + faderMotionSeconds;
    // A reference into the stored map, not a copy, so the comparison below must finish before the
    // readings are overwritten.
    const ReadingsMap& previous = readings_.get();
    static const ChannelReadings noReadings;

    for (const auto group : channel_group::allCases) {
        const auto foundNew = readings.find(group);
        const ChannelReadings& current = foundNew == readings.end() ? noReadings : foundNew->second;
        const auto foundOld = previous.find(group);
        const ChannelReadings& before = foundOld == previous.end() ? noReadings : foundOld->second;

        std::map<int, double> motion;
        // Carries over deadlines still running, but only for channels that still report a fader; a
        // channel that vanished stops moving at once.
        if (const auto existing = faderMotionUntil_.find(group); existing != faderMotionUntil_.end()) {
            for (const auto& [channel, deadline] : existing->second) {
                const auto reading = current.find(channel);
                if (deadline > now && reading != current.end() && reading->second.fader) {
                    motion.emplace(channel, deadline);
                }
            }
        }
        for (const auto& [channel, reading] : current) {
            if (!reading.fader) continue;
            const auto old = before.find(channel);
            // A fader seen for the first time has no earlier value to differ from, so its
            // appearance is not motion.
            if (old == before.end() || !old->second.fader) continue;
            // Not equal under floating-point comparison, so a NaN counts as a change.
            if (!(*old->second.fader == *reading.fader)) motion[channel] = until;
        }
        // Groups without motion have no entry, which lets the expiry compare whole maps to find
        // out whether anything ran out.
        if (motion.empty()) {
            faderMotionUntil_.erase(group);
        } else {
            faderMotionUntil_[group] = std::move(motion);
        }
    }

    readings_.change([&readings](ReadingsMap& stored) { assignReadings(stored, readings); });
    scheduleMotionExpiry();
    changed_.send(Unit{});
}

bool MeterFeed::isFaderMoving(ChannelGroup group, int channel) const {
    const auto found = faderMotionUntil_.find(group);
    return found != faderMotionUntil_.end() && found->second.count(channel) != 0;
}

void MeterFeed::scheduleMotionExpiry() {
    bool any = false;
    double earliest = 0;
    for (const auto& [group, channels] : faderMotionUntil_) {
        for (const auto& [channel, deadline] : channels) {
            if (!any || deadline < earliest) earliest = deadline;
            any = true;
        }
    }
    if (!any) {
        motionExpiry_.cancel();
        return;
    }
    // Deadlines always lie 0.25 s after an update, so a pending task is
    // never due later than a newly added deadline.
    if (motionExpiry_.active()) return;
    // The clock may have passed the deadline since it was set, so the delay is held at zero or
    // above.
    const double delay = std::max(earliest - loop_.now(), 0.0);
    motionExpiry_ = loop_.runAfter(delay, [weak = weak_from_this()] {
        if (auto feed = weak.lock()) feed->expireMotion();
    });
}

// A fader that moves at 10.00 and again at 10.20 has its deadline shifted from 10.25 to 10.45. The
// task due at 10.25 then finds nothing expired, notifies no one and is armed again for the
// remaining 0.20 s.
void MeterFeed::expireMotion() {
    // The task has run; dropping its token now cancels nothing.
    motionExpiry_ = Cancellable();
    const double now = loop_.now();
    MotionMap next;
    for (const auto& [group, channels] : faderMotionUntil_) {
        std::map<int, double> kept;
        for (const auto& [channel, deadline] : channels) {
            if (deadline > now) kept.emplace(channel, deadline);
        }
        if (!kept.empty()) next.emplace(group, std::move(kept));
    }
    const bool changed = next != faderMotionUntil_;
    if (changed) {
        objectWillChange_.send();
        faderMotionUntil_ = std::move(next);
    }
    scheduleMotionExpiry();
    if (changed) changed_.send(Unit{});
}

}  // namespace peakwell
