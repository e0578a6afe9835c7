/*
 * Checks the translation between slider positions in whole percent and the model's opacity as a
 * fraction, with both kept between 30 and 100 percent. Tests write through the control and read
 * the model back, or follow the published changes.
 */
#include "core/shell/viewer_opacity_control.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "menu_test_values.hpp"

namespace peakwell {
namespace {

class ViewerOpacityControlTest : public ::testing::Test {
protected:
    SettingsStore defaults;
    std::unique_ptr<MeterModel> model = shell_test::makeModel(defaults);
    // Built from the model, so it must stay declared after it.
    ViewerOpacityControl control{*model};
};

TEST_F(ViewerOpacityControlTest, SliderMovesInWholePercentFromThirtyToOneHundred) {
    struct Case {
        int position;
        double opacity;
        int shown;
    };
    // Positions outside the range stick to the nearest end: 29 and -5 both give 0.3 and show 30,
    // and 101 gives 1.0 and shows 100.
    const std::vector<Case> cases{
        {55, 0.55, 55}, {30, 0.3, 30},   {29, 0.3, 30},   {0, 0.3, 30},  {31, 0.31, 31},
        {99, 0.99, 99}, {100, 1.0, 100}, {101, 1.0, 100}, {-5, 0.3, 30},
    };
    for (const auto& c : cases) {
        control.setSliderPosition(c.position);
        EXPECT_DOUBLE_EQ(model->viewerOpacity(), c.opacity) << c.position;
        EXPECT_EQ(control.sliderPosition(), c.shown) << c.position;
    }
}

TEST_F(ViewerOpacityControlTest, PositionRoundsTheOpacityToWholePercent) {
    // 0.554 is 55.4 percent and rounds down to 55, while 0.556 rounds up to 56. 0.1 and 2.0 are
    // limited to 30 and 100.
    const std::vector<std::pair<double, int>> cases{{0.554, 55}, {0.556, 56}, {1.0, 100}, {0.1, 30}, {2.0, 100}};
    for (const auto& [opacity, position] : cases)
        EXPECT_EQ(ViewerOpacityControl::position(opacity), position) << opacity;
}

// A menu drawn from rows: 30 % to 100 % in steps of 10, only the row of the
// current position checked (none between steps), a chosen row applied.
TEST_F(ViewerOpacityControlTest, RowsRunFromThirtyToOneHundredWithTheCurrentOneChecked) {
    EXPECT_EQ(ViewerOpacityControl::rowPositions(), (std::vector<int>{30, 40, 50, 60, 70, 80, 90, 100}));
    auto checked = [this] {
        std::vector<int> rows;
        for (const int row : ViewerOpacityControl::rowPositions())
            if (control.isRowChecked(row)) rows.push_back(row);
        return rows;
    };
    EXPECT_EQ(checked(), std::vector<int>{100});
    control.chooseRow(60);
    EXPECT_DOUBLE_EQ(model->viewerOpacity(), 0.6);
    EXPECT_EQ(checked(), std::vector<int>{60});
    // 65 lies between the rows 60 and 70, and no row is checked for a near match.
    control.setSliderPosition(65);
    EXPECT_TRUE(checked().empty());
}

TEST_F(ViewerOpacityControlTest, ResetMakesTheWindowFullyOpaqueAtOnce) {
    std::vector<double> applied;
    // The first value is the current opacity and is skipped, so both later steps appear in order.
    auto token = control.changes().dropFirst().sink([&](double opacity) { applied.push_back(opacity); });
    control.setSliderPosition(42);
    control.reset();
    EXPECT_EQ(applied, (std::vector<double>{0.42, 1.0}));
    EXPECT_EQ(control.sliderPosition(), 100);
}

}  // namespace
}  // namespace peakwell
