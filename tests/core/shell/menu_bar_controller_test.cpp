/*
 * Checks the menu-bar controller against a fake button and a virtual clock, so that the images it
 * hands over can be counted and timed. Readings enter through the feed, selection and visibility
 * through the model, and the controller answers by calling the button, which records what it was
 * shown. Creating the controller and toggling live meters draw immediately; readings, selections
 * and screen changes are drawn from the loop, so a test has to run or advance the loop before it
 * looks at the button. Menu actions go the other way, from the controller into callbacks that
 * append to a shared log.
 */
#include "core/shell/menu_bar_controller.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/platform/virtual_main_loop.hpp"
#include "menu_test_values.hpp"

namespace peakwell {
namespace {

// Records every image the controller shows: a row, or none for the icon.
class FakeStatusButton final : public MenuBarStatusButton {
public:
    // Plain fields that a test writes directly. A write notifies nobody, so the controller notices
    // a new value only when something makes it look again, such as screenParametersDidChange().
    double buttonHeight = 22;
    double thickness = 24;
    std::optional<double> scale = 1;
    MenuBarAppearance look;
    // Braces make this one size of 22 pixels; parentheses would make 22 zeros.
    std::vector<int> sizes{22};
    bool travelsToHost = false;
    std::vector<std::optional<MenuBarMeterRow>> shown;
    // Grows with rows only, so its indexes agree with those of shown only as long as no icon has
    // been recorded.
    std::vector<TrayMeterIcon::Picture> pictures;

    double height() const override { return buttonHeight; }
    double statusBarThickness() const override { return thickness; }
    std::optional<double> backingScale() const override { return scale; }
    MenuBarAppearance appearance() const override { return look; }
    std::vector<int> imagePixels() const override { return sizes; }
    bool imagesTravelToHost() const override { return travelsToHost; }
    void showIcon() override { shown.emplace_back(std::nullopt); }
    void showMeterRow(const MenuBarMeterRow& row, const TrayMeterIcon::Picture& picture) override {
        shown.emplace_back(row);
        pictures.push_back(picture);
    }

    // Also false when nothing has been shown yet, so a false result alone does not prove that a
    // row was drawn.
    bool showsIcon() const { return !shown.empty() && !shown.back(); }
    // The last entry must exist and be a row, since dereferencing an empty optional is undefined;
    // callers assert the count or the absence of the icon first. The reference ends with the next
    // change to shown.
    const MenuBarMeterRow& lastRow() const { return *shown.back(); }
};

// Input channel 1 at `level` dBFS.
ReadingsMap inputAt(double level) {
    MeterReading reading;
    reading.level = level;
    // Channels are keyed from zero, so channel 1 has key 0.
    return {{ChannelGroup::input, {{0, reading}}}};
}

// GoogleTest builds a new fixture for each test, so settings, clock and log start afresh there. A
// loop over cases inside one test shares them and has to reset what it changes.
class MenuBarControllerTest : public ::testing::Test {
protected:
    // Replaces the controller of an earlier start. The new one is created before the assignment
    // lets go of the old one, so both exist for a moment and an image from creation is already
    // recorded on return.
    void start(MenuBarStatusButton* target) {
        controller = MenuBarController::create(loop, *model, feed, defaults, target, callbacks);
    }
    void start() { start(&button); }
    void hideAllGroups() {
        for (const auto group : channel_group::allCases) model->setVisible(false, group);
    }

    // Members are initialised in this order: the model needs defaults and the feed needs the loop,
    // so both must be declared before their users.
    VirtualMainLoop loop;
    SettingsStore defaults;
    std::unique_ptr<MeterModel> model = shell_test::makeModel(defaults);
    std::shared_ptr<MeterFeed> feed = MeterFeed::create(loop);
    FakeStatusButton button;

    bool viewerVisible = false;
    bool sharing = false;
    std::string status = "Waiting for OSC";
    std::vector<std::string> log;
    // The lambdas read the fields when they are called, so a test can change viewerVisible,
    // sharing or status after the controller exists.
    MenuBarController::Callbacks callbacks{
        .isViewerVisible = [this] { return viewerVisible; },
        .toggleViewer = [this] { log.emplace_back("toggleViewer"); },
        .connectionStatus = [this] { return status; },
        .showConnectionSettings = [this] { log.emplace_back("showConnectionSettings"); },
        .showConnectionHelp = [this] { log.emplace_back("showConnectionHelp"); },
        .isSharingMeters = [this] { return sharing; },
        .toggleMeterSharing = [this] { log.emplace_back("toggleMeterSharing"); },
        .terminateApplication = [this] { log.emplace_back("terminateApplication"); },
    };
    // Declared last and therefore destroyed first, while the loop, model, feed and button it was
    // created with still exist.
    std::shared_ptr<MenuBarController> controller;
};

TEST_F(MenuBarControllerTest, StoredChoiceDecidesTheFirstImageAndOnlyABooleanCounts) {
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> store;
        bool live;
    };
    // Anything but a stored boolean counts as no choice, and no choice means on: the integer 0,
    // the double 0.0 and the text "false" all leave live meters on, and only the boolean false
    // gives the icon.
    const std::vector<Case> cases{
        {"missing", [](SettingsStore&) {}, true},
        {"false", [](SettingsStore& s) { s.setBool(MenuBarController::showsLiveMetersKey, false); }, false},
        {"true", [](SettingsStore& s) { s.setBool(MenuBarController::showsLiveMetersKey, true); }, true},
        {"text", [](SettingsStore& s) { s.setObject(MenuBarController::showsLiveMetersKey, std::string("false")); },
         true},
        {"integer", [](SettingsStore& s) { s.setInteger(MenuBarController::showsLiveMetersKey, 0); }, true},
        {"double", [](SettingsStore& s) { s.setDouble(MenuBarController::showsLiveMetersKey, 0.0); }, true},
    };
    for (const auto& c : cases) {
        SettingsStore store;
        c.store(store);
        auto localModel = shell_test::makeModel(store);
        FakeStatusButton localButton;
        auto subject = MenuBarController::create(loop, *localModel, feed, store, &localButton, callbacks);
        EXPECT_EQ(subject->showsLiveMeters(), c.live) << c.name;
        // The loop has not run, so this one image comes from creation itself. The assertion also
        // keeps showsIcon() from judging an empty record.
        ASSERT_EQ(localButton.shown.size(), 1u) << c.name;
        EXPECT_EQ(localButton.showsIcon(), !c.live) << c.name;
    }
}

TEST_F(MenuBarControllerTest, TogglingStoresTheChoiceAndRedrawsAtOnce) {
    start();
    ASSERT_FALSE(button.showsIcon());

    controller->toggleLiveMeters();
    // Compares the stored object and not boolForKey(), because the type matters: a zero stored as
    // a number would be read as "on" at the next start.
    EXPECT_EQ(defaults.objectForKey(MenuBarController::showsLiveMetersKey), SettingsValue(false));
    EXPECT_TRUE(button.showsIcon());
    EXPECT_FALSE(controller->displayedRow());
    EXPECT_FALSE(controller->menuWillOpen().liveMetersOn);

    controller->toggleLiveMeters();
    EXPECT_EQ(defaults.objectForKey(MenuBarController::showsLiveMetersKey), SettingsValue(true));
    ASSERT_EQ(button.shown.size(), 3u);  // the same row as before the icon, drawn again
    // Being equal to the first row does not hold this one back, because the icon has taken that
    // row's place in between.
    EXPECT_EQ(button.shown[2], button.shown[0]);
    EXPECT_TRUE(controller->menuWillOpen().liveMetersOn);
}

TEST_F(MenuBarControllerTest, IconWhileMetersCannotShowAndMetersAgainAtOnce) {
    struct Case {
        const char* name;
        std::function<void()> toIcon;
        std::function<void()> back;
    };
    const std::vector<Case> cases{
        {"live meters off", [this] { controller->toggleLiveMeters(); }, [this] { controller->toggleLiveMeters(); }},
        {"every group hidden", [this] { hideAllGroups(); },
         [this] { model->setVisible(true, ChannelGroup::playback); }},
    };
    for (const auto& c : cases) {
        // Both cases use the same model, store and feed, so visibility, choice and readings are
        // put back before a new controller starts. The second that follows lets queued work finish
        // before the record is cleared.
        for (const auto group : channel_group::allCases) model->setVisible(true, group);
        defaults.setBool(MenuBarController::showsLiveMetersKey, true);
        feed->update({});
        start();
        loop.advance(1);
        button.shown.clear();

        c.toIcon();
        loop.runDue();
        EXPECT_TRUE(button.showsIcon()) << c.name;
        EXPECT_FALSE(controller->displayedRow()) << c.name;

        feed->update(inputAt(-6));  // readings are not even considered: nothing is scheduled
        EXPECT_EQ(loop.pendingCount(), 0u) << c.name;
        loop.advance(1);
        // Still only the icon from toIcon. For the hidden groups this also shows that several
        // setVisible() calls in a row end in one image, with no row drawn for the groups still
        // visible in between.
        EXPECT_EQ(button.shown.size(), 1u) << c.name;

        c.back();
        loop.runDue();
        ASSERT_EQ(button.shown.size(), 2u) << c.name;
        ASSERT_FALSE(button.showsIcon()) << c.name;
        EXPECT_EQ(button.lastRow(), controller->displayedRow()) << c.name;
        EXPECT_FALSE(button.lastRow().banks.empty()) << c.name;
    }
}

TEST_F(MenuBarControllerTest, ReadingsRedrawAtMostOncePerIntervalWithTheLatest) {
    start();
    button.shown.clear();

    feed->update(inputAt(-30));
    loop.runDue();
    ASSERT_EQ(button.shown.size(), 1u);
    // The expected levels fit a scale from -60 to 0 dBFS: (-30 + 60) / 60 = 0.5 here, and (-6 +
    // 60) / 60 = 0.9 below.
    EXPECT_DOUBLE_EQ(button.lastRow().banks[0][0].level, 0.5);

    // These readings arrive 10, 20 and 30 ms after the first image. Nothing may be drawn by 45 ms,
    // and by 55 ms exactly one image appears, with -6; -20 and -10 are skipped and not queued up.
    for (const double level : {-20.0, -10.0, -6.0}) {
        loop.advance(0.01);
        feed->update(inputAt(level));
    }
    loop.advance(0.015);  // 45 ms after the first readings
    EXPECT_EQ(button.shown.size(), 1u);
    loop.advance(0.01);
    ASSERT_EQ(button.shown.size(), 2u);
    EXPECT_DOUBLE_EQ(button.lastRow().banks[0][0].level, 0.9);

    // Without new readings the interval does not go on drawing.
    loop.advance(1);
    EXPECT_EQ(button.shown.size(), 2u);
}

TEST_F(MenuBarControllerTest, ARowEqualToTheDisplayedOneIsNotDrawnAgain) {
    start();
    button.shown.clear();

    feed->update(inputAt(-80));  // below the scale: the same row as without readings
    loop.advance(1);
    EXPECT_TRUE(button.shown.empty());

    // A selection changes the number of columns and not the levels, which is enough to make the
    // row differ.
    model->select(8, ChannelGroup::input);
    loop.runDue();
    ASSERT_EQ(button.shown.size(), 1u);
    EXPECT_EQ(button.lastRow().banks[0].size(), 8u);

    model->select(12, ChannelGroup::input);  // still 8 columns
    loop.runDue();
    EXPECT_EQ(button.shown.size(), 1u);
}

// Six channels moving at 30 updates a second for 3 s: at most one image
// per interval reaches the tray, and where each image travels to a host
// that draws it again, the interval is longer.
TEST_F(MenuBarControllerTest, ImagesForAHostThatDrawsThemAgainComeAtMostTwiceASecond) {
    struct Case {
        bool travelsToHost;
        // The run lasts 90 / 30 = 3 s: one image per 50 ms gives 60, two a second give 6. The
        // tolerance of one below leaves room for the images at either end.
        std::size_t images;
    };
    for (const Case& c : {Case{false, 60}, Case{true, 6}}) {
        SCOPED_TRACE(c.travelsToHost ? "host" : "own window");
        FakeStatusButton localButton;
        localButton.travelsToHost = c.travelsToHost;
        // At the default 22 a step of one dB would be about a third of a pixel, so some images
        // would equal the one before, be held back and lower the count.
        localButton.sizes = {64};
        start(&localButton);
        localButton.shown.clear();
        // The level climbs from -59 to 0 in the first 60 updates, then jumps back to -59 and ends
        // at -30.
        for (int update = 0; update < 90; ++update) {
            // A dB a step, about a pixel at 64: every image differs from the last.
            feed->update(inputAt(-59 + update % 60));
            loop.advance(1.0 / 30);
        }
        // Gives an image still waiting for its interval time to arrive before the count.
        loop.advance(1);
        EXPECT_NEAR(static_cast<double>(localButton.shown.size()), static_cast<double>(c.images), 1);
        // The button is local to this round while the controller belongs to the fixture, so the
        // controller has to go before the button does.
        controller.reset();
    }
}

// A row whose images equal those shown at every size the button draws at
// (levels that differ within a pixel) is not handed over again; a pixel's
// difference at any one size is.
TEST_F(MenuBarControllerTest, OnlyARowThatChangesAPixelIsHandedOver) {
    button.sizes = {16, 22, 64};
    start();
    feed->update(inputAt(-30));
    loop.advance(1);
    button.shown.clear();
    button.pictures.clear();

    struct Case {
        // Cases run in order against the picture handed over last. On the 60 dB scale 0.05 dB is
        // at most about 0.05 of a pixel at 64, whereas the 6 dB up to -24 are a tenth of the
        // scale. After that, -24.02 is measured against -24 and no longer against -30.
        double level;
        bool handedOver;
    };
    // -30.05 dBFS lies within the pixel of -30 at each size; -24 does not.
    for (const Case& c : {Case{-30.05, false}, Case{-30.0, false}, Case{-24, true}, Case{-24.02, false}}) {
        SCOPED_TRACE(c.level);
        const std::size_t before = button.shown.size();
        feed->update(inputAt(c.level));
        loop.advance(1);
        EXPECT_EQ(button.shown.size(), before + (c.handedOver ? 1 : 0));
    }
    ASSERT_EQ(button.pictures.size(), 1u);
    ASSERT_EQ(button.pictures[0].size(), 3u);
    // Whichever of the near-equal rows, -24 or -24.02, is reported as displayed, it must give the
    // same pixels as the one picture handed over.
    EXPECT_EQ(button.pictures[0], TrayMeterIcon::drawAt(*controller->displayedRow(), {16, 22, 64}));
}

TEST_F(MenuBarControllerTest, ScreenChangesRedrawForTheButtonsNewScaleAndHeight) {
    start();
    button.shown.clear();
    button.scale = 2;
    // Zero is not taken as a height: the row falls back to statusBarThickness(), 24. The inset
    // expected below is 1 / scale, 1 / 2 = 0.5.
    button.buttonHeight = 0;

    controller->screenParametersDidChange();
    // The change is only queued here, and the image comes when the loop runs.
    EXPECT_TRUE(button.shown.empty());
    loop.runDue();
    ASSERT_EQ(button.shown.size(), 1u);
    EXPECT_EQ(button.lastRow().verticalInset, 0.5);
    EXPECT_EQ(button.lastRow().height, 24);
}

// The icon is drawn once for a tray's size, scale and look, and again
// whenever one of them changes (a tray that reports its size late, a
// rescaled screen, another theme); an unchanged one is not drawn again.
TEST_F(MenuBarControllerTest, TheIconIsDrawnAgainForANewSizeScaleOrLookOnly) {
    defaults.setBool(MenuBarController::showsLiveMetersKey, false);
    start();
    ASSERT_TRUE(button.showsIcon());
    // The cases build on one another: the height stays 32 while the scale changes, and the last
    // case finds the look that the one before it set. No time passes between them, so these
    // redraws do not wait for an interval.
    const struct {
        const char* name;
        std::function<void()> change;
        bool redraws;
    } cases[] = {
        {"nothing changed", [] {}, false},
        {"the tray's size", [this] { button.buttonHeight = 32; }, true},
        {"the scale", [this] { button.scale = 2; }, true},
        {"the look",
         [this] {
             button.look.labelColor = {1, 1, 1, 1};
         },
         true},
        {"the same look again",
         [this] {
             button.look.labelColor = {1, 1, 1, 1};
         },
         false},
    };
    for (const auto& c : cases) {
        button.shown.clear();
        c.change();
        controller->screenParametersDidChange();
        loop.runDue();
        EXPECT_EQ(button.shown.size(), c.redraws ? 1u : 0u) << c.name;
        if (c.redraws && !button.shown.empty()) EXPECT_TRUE(button.showsIcon()) << c.name;
    }
}

TEST_F(MenuBarControllerTest, MenuStatesFollowTheCallbacksEachTimeItOpens) {
    struct Case {
        bool viewer, sharing, pinned, liveMeters;
        std::string status;
    };
    const std::vector<Case> cases{
        {false, false, false, true, "Waiting for OSC"}, {true, false, false, true, "Receiving Levels"},
        {false, true, false, true, "Receiving Levels"}, {false, false, true, true, "OSC Port Error"},
        {false, false, false, false, "OSC Port Error"},
    };
    start();
    for (const auto& c : cases) {
        viewerVisible = c.viewer;
        sharing = c.sharing;
        status = c.status;
        model->setPinned(c.pinned);
        // The controller offers only a toggle, so the wanted state is reached by toggling when it
        // differs.
        if (controller->showsLiveMeters() != c.liveMeters) controller->toggleLiveMeters();
        const auto state = controller->menuWillOpen();
        // State is filled by position: status, viewer, live meters, pinned, sharing. Case lists
        // its booleans in another order, and a swap would still compile.
        EXPECT_EQ(state, (MenuBarMenu::State{c.status, c.viewer, c.liveMeters, c.pinned, c.sharing}));
        EXPECT_EQ(state.isOn(MenuBarMenu::Item::viewer), c.viewer);
        EXPECT_EQ(state.isOn(MenuBarMenu::Item::shareMeters), c.sharing);
        EXPECT_FALSE(state.isOn(MenuBarMenu::Item::quit));
    }
}

TEST_F(MenuBarControllerTest, ActionsReachTheirCallbacks) {
    start();
    const std::vector<std::pair<void (MenuBarController::*)(), std::string>> cases{
        {&MenuBarController::toggleViewerAction, "toggleViewer"},
        {&MenuBarController::toggleMeterSharingAction, "toggleMeterSharing"},
        {&MenuBarController::openConnectionSettings, "showConnectionSettings"},
        {&MenuBarController::openConnectionHelp, "showConnectionHelp"},
        {&MenuBarController::quit, "terminateApplication"},
    };
    for (const auto& [action, callback] : cases) {
        log.clear();
        (controller.get()->*action)();
        EXPECT_EQ(log, std::vector<std::string>{callback});
    }
    // The same, chosen by menu item, as the toolkits' menus do.
    using Item = MenuBarMenu::Item;
    // The last three items are shown in the menu but trigger no callback. Live meters and pin are
    // absent because they change the controller or the model and leave the log alone; they are
    // checked below.
    const std::vector<std::pair<Item, std::vector<std::string>>> items{
        {Item::viewer, {"toggleViewer"}},
        {Item::shareMeters, {"toggleMeterSharing"}},
        {Item::connectionSettings, {"showConnectionSettings"}},
        {Item::connectionHelp, {"showConnectionHelp"}},
        {Item::quit, {"terminateApplication"}},
        {Item::status, {}},
        {Item::opacity, {}},
        {Item::separator, {}},
    };
    for (const auto& [item, expected] : items) {
        log.clear();
        controller->choose(item);
        EXPECT_EQ(log, expected) << static_cast<int>(item);
    }
    const bool liveMeters = controller->showsLiveMeters();
    controller->choose(Item::liveMeters);
    EXPECT_NE(controller->showsLiveMeters(), liveMeters);
    controller->choose(Item::pin);
    EXPECT_TRUE(model->pinned().get());
    // Back to unpinned, which the togglePin() checks below start from.
    controller->choose(Item::pin);

    controller->togglePin();
    EXPECT_TRUE(model->pinned().get());
    controller->togglePin();
    EXPECT_FALSE(model->pinned().get());
}

TEST_F(MenuBarControllerTest, NothingIsDrawnWithoutAButtonOrAfterTheControllerIsGone) {
    start(nullptr);
    controller->toggleLiveMeters();
    // The second toggle turns live meters on again, so the missing row below is due to the missing
    // button and not to the setting.
    controller->toggleLiveMeters();
    feed->update(inputAt(-6));
    loop.advance(1);
    EXPECT_FALSE(controller->displayedRow());

    start();
    button.shown.clear();
    // Feed, model and loop live on. A controller kept alive by its own subscriptions or queued
    // work would still draw for the changes that follow.
    controller.reset();
    feed->update(inputAt(-12));
    model->setVisible(false, ChannelGroup::input);
    loop.advance(1);
    EXPECT_TRUE(button.shown.empty());
}

TEST(MenuBarControllerToolTip, IsTheApplicationsNameElsePeakwell) {
    EXPECT_EQ(MenuBarController::toolTip(std::string("Meters")), "Meters");
    EXPECT_EQ(MenuBarController::toolTip(std::nullopt), "Peakwell");
}

TEST_F(MenuBarControllerTest, TheToolTipNamesTheProgramTheConnectionAndWhatSharingDoes) {
    struct Case {
        std::string status, sharing, expected;
    };
    // An empty part drops out together with its line break, so no blank line appears.
    const std::vector<Case> cases{
        {"Waiting for OSC", "", "Peakwell\nWaiting for OSC"},
        {"Receiving Levels", "sharing on 127.0.0.1:29300", "Peakwell\nReceiving Levels\nsharing on 127.0.0.1:29300"},
        {"", "", "Peakwell"},
        {"", "sharing on 127.0.0.1:29300", "Peakwell\nsharing on 127.0.0.1:29300"},
    };
    std::string sharingText;
    // Set before start(), so that the controller is created with it. It refers to a local
    // variable, so it must not be called after the test body ends.
    callbacks.sharingStatus = [&sharingText] { return sharingText; };
    start();
    for (const auto& c : cases) {
        status = c.status;
        sharingText = c.sharing;
        EXPECT_EQ(controller->toolTipText(std::nullopt), c.expected) << c.status << " / " << c.sharing;
    }
}

}  // namespace
}  // namespace peakwell
