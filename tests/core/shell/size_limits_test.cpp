#include "core/shell/size_limits.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "shell_test_values.hpp"

namespace peakwell {
namespace {

using shell_test::infinity;
using shell_test::standardLimits;

// The standard limits with the heights starting above the controls threshold.
SizeLimits tallLimits() {
    auto limits = standardLimits();
    limits.heights = {120, 400};
    return limits;
}

// Too short for the controls: stacking is impossible.
SizeLimits shortLimits() {
    auto limits = standardLimits();
    limits.heights = {50, 90};
    limits.stackedThreshold = infinity;
    return limits;
}

TEST(ClosedRange, ClampsToEitherBound) {
    const ClosedRange range{10, 20};
    EXPECT_EQ(range.clamp(5), 10);
    EXPECT_EQ(range.clamp(15), 15);
    EXPECT_EQ(range.clamp(25), 20);
    EXPECT_TRUE(range.contains(10));
    EXPECT_TRUE(range.contains(20));
    EXPECT_FALSE(range.contains(20.5));
}

TEST(SizeLimits, TheClampedHeightAloneDecidesTheWidthRange) {
    struct Case {
        SizeLimits limits;
        Size requested;
        Size expected;
    };
    const std::vector<Case> cases{
        {standardLimits(), {500, 20}, {200, 50}},      // compact, height raised to 50
        {standardLimits(), {250, 99.5}, {200, 99.5}},  // just below the controls threshold
        {standardLimits(), {250, 100}, {250, 100}},    // at the threshold the controls range applies
        {standardLimits(), {10, 120}, {150, 120}},    {standardLimits(), {100, 399}, {150, 399}},
        {standardLimits(), {500, 400}, {180, 400}},   // stacked from its threshold on
        {standardLimits(), {500, 1000}, {180, 400}},  // height lowered first, still stacked
        {tallLimits(), {500, 20}, {300, 120}},        // asked compact, raised into the controls range
        {shortLimits(), {250, 5000}, {200, 90}},      // no height reaches stacked or controls
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.requested));
        EXPECT_EQ(c.limits.clamp(c.requested), c.expected);
    }
}

TEST(SizeLimits, ReachableWidthsAndNativeSizes) {
    struct Case {
        const char* name;
        SizeLimits limits;
        std::vector<ClosedRange> reachable;
        Size minimum;
        Size maximum;
    };
    const std::vector<Case> cases{
        {"all three", standardLimits(), {{60, 200}, {150, 300}, {120, 180}}, {60, 50}, {300, 400}},
        {"starts with controls", tallLimits(), {{150, 300}, {120, 180}}, {120, 120}, {300, 400}},
        {"compact only", shortLimits(), {{60, 200}}, {60, 50}, {200, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.limits.reachableWidths(), c.reachable);
        EXPECT_EQ(c.limits.nativeMinimum(), c.minimum);
        EXPECT_EQ(c.limits.nativeMaximum(), c.maximum);
    }

    // The controls range exactly at the highest height still counts; the
    // stacked range one point above it does not.
    auto edge = standardLimits();
    edge.heights = {50, 100};
    edge.stackedThreshold = 101;
    EXPECT_EQ(edge.reachableWidths(), (std::vector<ClosedRange>{{60, 200}, {150, 300}}));
}

TEST(SizeLimits, HorizontalMaximumIsTheWidestUnstackedSizeUpToTheDetailHeight) {
    struct Case {
        const char* name;
        SizeLimits limits;
        Size expected;
    };
    auto tallDetail = standardLimits();
    tallDetail.detailHeight = 500;  // one point below the stacked threshold
    auto raised = standardLimits();
    raised.heights = {160, 400};  // the least height is above the detail height
    auto alwaysStacked = standardLimits();
    alwaysStacked.heights = {300, 300};
    alwaysStacked.stackedThreshold = 300;  // the only height stacks: stacked widths
    const std::vector<Case> cases{
        {"detail height", standardLimits(), {300, 150}},
        {"below the stacked threshold", tallDetail, {300, 399}},
        {"raised to the least height", raised, {300, 160}},
        {"compact when the controls never fit", shortLimits(), {200, 90}},
        {"clamped into the stacked range", alwaysStacked, {180, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.limits.horizontalMaximum(), c.expected);
    }
}

TEST(SizeLimits, EqualOnlyWhenEveryFieldIsEqual) {
    EXPECT_EQ(standardLimits(), standardLimits());
    auto other = standardLimits();
    other.detailHeight = 151;
    EXPECT_NE(other, standardLimits());
    other = standardLimits();
    other.stackedThreshold = infinity;
    EXPECT_NE(other, standardLimits());
}

}  // namespace
}  // namespace peakwell
