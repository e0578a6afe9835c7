#include "core/display/accessible_value_announcer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/virtual_main_loop.hpp"

namespace peakwell {
namespace {

using Role = PanelAccessibleElement::Role;
using Keys = std::vector<std::string>;

// Two strips and a scale whose values the test sets; the announcer's
// announcements in virtual time.
class AccessibleValueAnnouncerTest : public ::testing::Test {
protected:
    VirtualMainLoop loop;
    std::vector<PanelAccessibleElement> elements{
        {Role::scale, "scale 0", {}, "Shared dBFS scale", ""},
        {Role::strip, "strip Input 1", {}, "Input channel 1", "Level unavailable"},
        {Role::strip, "strip Input 2", {}, "Input channel 2", "Level unavailable"},
    };
    struct Announcement {
        double time;
        Keys keys;
        std::vector<std::string> values;  // of those keys, when announced
    };
    std::vector<Announcement> announcements;
    AccessibleValueAnnouncer announcer{loop, [this] { return elements; },
                                       [this](const Keys& keys) {
                                           std::vector<std::string> values;
                                           for (const auto& key : keys) values.push_back(valueOf(key));
                                           announcements.push_back({loop.now(), keys, values});
                                       }};

    std::string valueOf(const std::string& key) const {
        for (const auto& element : elements) {
            if (element.key == key) return element.value;
        }
        return {};
    }
    void setLevel(int strip, const std::string& value) {
        elements[static_cast<std::size_t>(strip)].value = value;
        announcer.valuesChanged();
    }
};

TEST_F(AccessibleValueAnnouncerTest, AFirstChangeIsAnnouncedAtOnceAndOnlyForTheStripThatChanged) {
    const double start = loop.now();
    setLevel(1, "-6.0 dBFS");
    ASSERT_EQ(announcements.size(), 1u);
    EXPECT_EQ(announcements[0].time, start);
    EXPECT_EQ(announcements[0].keys, Keys{"strip Input 1"});
    // Unchanged values announce nothing, also after the interval.
    loop.advance(1);
    announcer.valuesChanged();
    EXPECT_EQ(announcements.size(), 1u);
}

TEST_F(AccessibleValueAnnouncerTest, ReadingsTwentyTimesASecondAreAnnouncedTwiceASecondWithTheLatestValues) {
    const double start = loop.now();
    for (int step = 0; step < 60; ++step) {  // three seconds of readings every 50 ms
        setLevel(1 + step % 2, std::to_string(-60 + step) + ".0 dBFS");
        loop.advance(0.05);
    }
    loop.advance(AccessibleValueAnnouncer::interval);
    // The first at once, then one at the end of every interval that had changes.
    ASSERT_EQ(announcements.size(), 7u);
    for (std::size_t i = 0; i < announcements.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(announcements[i].time, start + AccessibleValueAnnouncer::interval * i, 1e-9);
        if (i > 0) {
            EXPECT_EQ(announcements[i].keys, (Keys{"strip Input 1", "strip Input 2"}));
        }
    }
    // The last announcement carries the values shown at the end.
    EXPECT_EQ(announcements.back().values, (std::vector<std::string>{"-2.0 dBFS", "-1.0 dBFS"}));
}

TEST_F(AccessibleValueAnnouncerTest, AChangeThatIsUndoneWithinTheIntervalIsNotAnnounced) {
    setLevel(1, "-6.0 dBFS");
    loop.advance(0.1);
    setLevel(2, "-3.0 dBFS");
    setLevel(2, "Level unavailable");
    loop.advance(AccessibleValueAnnouncer::interval);
    EXPECT_EQ(announcements.size(), 1u);
    // And once the interval has passed quietly, the next change goes out at once.
    const double later = loop.now();
    setLevel(2, "-3.0 dBFS");
    ASSERT_EQ(announcements.size(), 2u);
    EXPECT_EQ(announcements[1].time, later);
}

TEST_F(AccessibleValueAnnouncerTest, ANewLayoutIsTakenAsToldWithoutAnAnnouncement) {
    elements.push_back({Role::strip, "strip Playback 1", {}, "Playback channel 1", "-9.0 dBFS"});
    elements[1].value = "-1.0 dBFS";
    announcer.restart();
    announcer.valuesChanged();
    EXPECT_TRUE(announcements.empty());
    setLevel(3, "-8.0 dBFS");
    ASSERT_EQ(announcements.size(), 1u);
    EXPECT_EQ(announcements[0].keys, Keys{"strip Playback 1"});
}

}  // namespace
}  // namespace peakwell
