#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/display/panel_accessible_element.hpp"
#include "core/platform/cancellable.hpp"
#include "core/platform/main_loop.hpp"

namespace peakwell {

// Decides when the meter panel tells assistive technology that strip values
// changed. Readings arrive many times a second; a screen reader that heard
// about each of them would do nothing but read meters. So changes are
// announced at most once per `interval`: the first change after a quiet
// interval at once, later ones together at the end of the interval, each
// time only the elements whose value differs from the one last announced.
//
// Main thread only; the loop must outlive the announcer.
class AccessibleValueAnnouncer {
public:
    static constexpr double interval = 0.5;

    // `current` answers the panel's elements as they are now; `announce`
    // receives the keys of the elements whose values changed, in reading order.
    AccessibleValueAnnouncer(MainLoop& loop, std::function<std::vector<PanelAccessibleElement>()> current,
                             std::function<void(const std::vector<std::string>&)> announce);

    // The elements were laid out anew: the tree itself changed, so their
    // values now are taken as told, without an announcement.
    void restart();
    // The values may have changed.
    void valuesChanged();

private:
    // Announces what differs from the last announcement; answers whether
    // anything did.
    bool announceDifferences();
    void remember(const std::vector<PanelAccessibleElement>& elements);

    MainLoop& loop_;
    std::function<std::vector<PanelAccessibleElement>()> current_;
    std::function<void(const std::vector<std::string>&)> announce_;
    std::map<std::string, std::string> announced_;
    bool changedSinceAnnouncement_ = false;
    Cancellable quietUntil_;
    bool coolingDown_ = false;
};

}  // namespace peakwell
