/*
 * Compares the panel's current values with a remembered snapshot and announces the keys that
 * differ, then stays quiet for one interval. The snapshot is taken at construction, on a restart
 * and at each comparison. Calls during the quiet time only set a flag, and the timer's callback
 * then compares again.
 */
#include "core/display/accessible_value_announcer.hpp"

#include <utility>

namespace peakwell {

AccessibleValueAnnouncer::AccessibleValueAnnouncer(MainLoop& loop,
                                                   std::function<std::vector<PanelAccessibleElement>()> current,
                                                   std::function<void(const std::vector<std::string>&)> announce)
    : loop_(loop), current_(std::move(current)), announce_(std::move(announce)) {
    remember(current_());
}

void AccessibleValueAnnouncer::restart() {
    remember(current_());
    // A running quiet interval goes on; with the flag cleared, its end brings no announcement
    // unless values change again.
    changedSinceAnnouncement_ = false;
}

void AccessibleValueAnnouncer::valuesChanged() {
    if (coolingDown_) {
        changedSinceAnnouncement_ = true;
        return;
    }
    // Equal values start no interval, so the next real change is still announced at once.
    if (!announceDifferences()) return;
    // Nothing more until the interval is over; what changed meanwhile is
    // announced then, in one go.
    coolingDown_ = true;
    quietUntil_ = loop_.runAfter(interval, [this] {
        coolingDown_ = false;
        if (!changedSinceAnnouncement_) return;
        changedSinceAnnouncement_ = false;
        valuesChanged();
    });
}

bool AccessibleValueAnnouncer::announceDifferences() {
    const std::vector<PanelAccessibleElement> elements = current_();
    std::vector<std::string> changed;
    for (const auto& element : elements) {
        // A key without an earlier value is new and not reported.
        const auto before = announced_.find(element.key);
        if (before != announced_.end() && before->second != element.value) changed.push_back(element.key);
    }
    remember(elements);
    if (changed.empty()) return false;
    if (announce_) announce_(changed);
    return true;
}

void AccessibleValueAnnouncer::remember(const std::vector<PanelAccessibleElement>& elements) {
    announced_.clear();
    for (const auto& element : elements) announced_.emplace(element.key, element.value);
}

}  // namespace peakwell
