/*
 * Drives a real ApplicationDelegate whose edges are fakes: a recording OSC listener, one transport
 * for companions and one for the web page, a window surface with its host, and a virtual loop. The
 * fixture wires them together, launch() creates the delegate and hands it the window, and a test
 * then acts on the surface, the model, the listener or the menu callbacks and reads what reached
 * the store, the window or the transports. Deferred work waits until a test calls loop.runDue() or
 * loop.advance(), so a check placed before such a call sees that work still undone.
 */
#include "core/shell/application_delegate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/connection/connection_settings_controller.hpp"
#include "core/osc/intake_test_datagrams.hpp"
#include "core/shell/meter_window_limits.hpp"
#include "core/platform/geometry_text.hpp"
#include "core/platform/virtual_main_loop.hpp"
#include "fake_window_surface.hpp"
#include "support/fake_mobile_transport.hpp"
#include "shell_test_values.hpp"

namespace peakwell {
namespace {

using shell_test::FakeWindowSurface;

// Records what the receive monitor asks of its socket, and what the monitor
// knew of the channel counts at that moment.
class RecordingListener final : public OSCReceiveListener {
public:
    std::vector<std::uint16_t> startedPorts;
    std::vector<ChannelCounts> countsAtStart;
    // Set by launch() between creating and launching the delegate; a delegate that a test creates
    // itself leaves it as it was. Weak, so that this fake does not keep the monitor alive.
    std::weak_ptr<OSCReceiveMonitor> monitor;

    // The handlers given to the latest start(). A test calls them to play an arriving datagram or
    // a change of the socket's state, which needs a monitor that has already started its receiver.
    OSCUDPListener::DatagramHandler deliver;
    OSCUDPListener::StateHandler report;

    void start(std::uint16_t port, std::string, OSCUDPListener::DatagramHandler onDatagram,
               OSCUDPListener::StateHandler onState) override {
        startedPorts.push_back(port);
        if (auto live = monitor.lock()) countsAtStart.push_back(live->channelCounts());
        deliver = std::move(onDatagram);
        report = std::move(onState);
    }
    void stop() override {}
    void requestFaderSnapshot(const OSCFaderRequest&, std::uint16_t) override {}
};

// The presentation side of the same toolkit window as the fake surface:
// both see one visibility.
class FakeHost final : public MeterWindowHost {
public:
    explicit FakeHost(FakeWindowSurface& surface) : surface_(surface) {}

    std::vector<bool> onTop;
    std::vector<double> opacities;
    int orderFrontCalls = 0;

    void setStaysOnTop(bool value) override { onTop.push_back(value); }
    void setOpacity(double opacity) override { opacities.push_back(opacity); }
    void showInFront() override {
        ++orderFrontCalls;
        // Written to the surface's own flag, so the window and the host agree on whether the
        // viewer is shown.
        surface_.visible = true;
    }
    bool isVisible() const override { return surface_.visible; }

private:
    FakeWindowSurface& surface_;
};

class RecordingSettingsWindow final : public ConnectionSettingsWindow {
public:
    std::vector<std::string> titles;
    bool visible = false;

    bool isVisible() const override { return visible; }
    void setTitle(const std::string& title) override { titles.push_back(title); }
    void setContentSize(Size) override {}
    void bringToFront() override { visible = true; }
    void hide() override { visible = false; }
};

// The second rectangle is 25 points less high than the first and is the one windows are placed in:
// the tests expect a centre at 775 / 2 = 387.5, not at 400, and a top edge no higher than 775.
constexpr DisplayScreen screen{{0, 0, 1280, 800}, {0, 0, 1280, 775}};

class ApplicationDelegateTest : public ::testing::Test {
protected:
    ApplicationDelegateTest() {
        surface.currentFrame = {0, 0, 360, 230};
        surface.windowScreen = screen;
        surface.primaryScreen = screen;
        surface.allScreens = {screen};
        surface.reportsTo = &window;
    }

    // The listener must know the monitor before delegate->launch(), as that call starts the
    // receiver and start() records the channel counts at that moment. A test puts its stored
    // settings into defaults before this, since the launch reads them.
    void launch() {
        delegate = ApplicationDelegate::create(loop, defaults, widths, services());
        listener->monitor = delegate->oscMonitor();
        delegate->launch(window, host);
    }

    // Can be called for several delegates in one test: each gets the same listener and transports,
    // so the recorded starts and the transports' listeners add up over them.
    ApplicationDelegate::Services services() {
        ApplicationDelegate::Services result;
        result.listener = listener;
        result.mobileTransport = transport;
        result.webTransport = webTransport;
        result.log = [this](const std::string& line) { logLines.push_back(line); };
        // The caller gets ownership of the window, and the fixture keeps a plain pointer to the
        // latest one. That pointer is good only while the window lives, so a test that reads it
        // over several delegates clears it before each launch.
        result.settingsEnvironment.makeWindow = [this](ConnectionSettingsController&) {
            auto window = std::make_unique<RecordingSettingsWindow>();
            settingsWindow = window.get();
            return window;
        };
        return result;
    }

    static constexpr MeterTextWidths widths{33, 4.7, 9.1};
    // Declared first because the transports below are constructed with it. The delegate is
    // declared after the loop, the store, the window and the host, so it is destroyed before them.
    VirtualMainLoop loop;
    std::shared_ptr<testing::FakeTransport> transport = std::make_shared<testing::FakeTransport>(loop);
    std::shared_ptr<testing::FakeTransport> webTransport = std::make_shared<testing::FakeTransport>(loop);
    RecordingSettingsWindow* settingsWindow = nullptr;
    SettingsStore defaults;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    FakeWindowSurface surface;
    FakeHost host{surface};
    MeterWindow window{surface, defaults};
    std::shared_ptr<ApplicationDelegate> delegate;
    std::vector<std::string> logLines;
};

TEST_F(ApplicationDelegateTest, LaunchFitsCentresShowsAndConfiguresAfterTheChannelCounts) {
    // Only playback has a stored count. The port is stored as text and has to reach the listener
    // as the number 9123.
    defaults.setInteger("channels.Playback", 10);
    defaults.setObject(ConnectionSettingsController::listenPortKey, std::string("9123"));
    launch();

    ASSERT_TRUE(window.panelSizeLimits());
    const Rect frame = surface.frame();
    EXPECT_EQ(frame.size(), window.panelSizeLimits()->clamp({360, 230}));
    EXPECT_DOUBLE_EQ(frame.midX(), 640);
    EXPECT_DOUBLE_EQ(frame.midY(), 387.5);
    EXPECT_EQ(window.delegate, delegate.get());

    // The counts reach the monitor before it starts the receiver.
    ASSERT_EQ(listener->startedPorts, std::vector<std::uint16_t>{9123});
    // Input and output have no stored count and come out as 2; playback has the stored 10.
    const ChannelCounts expected{{ChannelGroup::input, 2}, {ChannelGroup::playback, 10}, {ChannelGroup::output, 2}};
    ASSERT_EQ(listener->countsAtStart.size(), 1u);
    EXPECT_EQ(listener->countsAtStart[0], expected);

    // Level and opacity at once, then shown in front.
    EXPECT_EQ(host.onTop, std::vector<bool>{false});
    EXPECT_EQ(host.opacities, std::vector<double>{1.0});
    EXPECT_EQ(host.orderFrontCalls, 1);
    // Nothing is saved while the window is being set up.
    EXPECT_FALSE(defaults.objectForKey("meterWindowFrame"));
}

TEST_F(ApplicationDelegateTest, LaunchRestoresTheSavedFrameInsideTheScreen) {
    launch();
    // This launch serves to learn the size the limits give, so the frame saved below already has a
    // fitting size and just its place is corrected.
    const Size fitting = surface.frame().size();
    defaults.setObject("meterWindowFrame", rectText({1200, 700, fitting.width, fitting.height}));

    surface.currentFrame = {0, 0, 360, 230};
    MeterWindow second{surface, defaults};
    surface.reportsTo = &second;
    auto another = ApplicationDelegate::create(loop, defaults, widths, services());
    another->launch(second, host);
    // From 1200, 700 the frame would pass the right edge at 1280 and the top at 775, so it is
    // pulled back until it just fits: x becomes 1280 - width and y becomes 775 - height.
    EXPECT_EQ(surface.frame(), (Rect{1280 - fitting.width, 775 - fitting.height, fitting.width, fitting.height}));
}

TEST_F(ApplicationDelegateTest, OneDeferredRefreshPerSelectionChangeAndNoneForTheLaunchValue) {
    launch();
    loop.runDue();  // the device name handed over at launch refreshes once
    // Cleared after the launch's own refresh has run, so that the calls counted below come from
    // the selection alone.
    surface.sizeCalls.clear();
    surface.frameCalls.clear();

    loop.runDue();
    EXPECT_TRUE(surface.sizeCalls.empty());  // nothing else was pending from the launch

    delegate->model().select(24, ChannelGroup::input);
    EXPECT_TRUE(surface.sizeCalls.empty());  // not while the change is being announced
    EXPECT_EQ(delegate->oscMonitor()->channelCounts().at(ChannelGroup::input), 2);
    loop.runDue();
    // One refresh makes three calls, so 3 rules out a second refresh for the same selection, which
    // would give 6.
    EXPECT_EQ(surface.sizeCalls.size(), 3u);  // new limits: minimum, maximum, minimum
    EXPECT_EQ(delegate->oscMonitor()->channelCounts().at(ChannelGroup::input), 24);
    surface.sizeCalls.clear();
    loop.runDue();
    EXPECT_TRUE(surface.sizeCalls.empty());

    // Hiding a group refreshes once as well.
    delegate->model().setVisible(false, ChannelGroup::output);
    loop.runDue();
    EXPECT_EQ(surface.sizeCalls.size(), 3u);
}

TEST_F(ApplicationDelegateTest, TheDeviceNameReachesTheModelAndRefreshesTheLimitsOnTheNextTurn) {
    defaults.setInteger("channels.Input", 10);  // two banks: the name line decides the detail height
    launch();
    loop.runDue();
    ASSERT_TRUE(window.panelSizeLimits());
    const double before = window.panelSizeLimits()->detailHeight;
    delegate->model().setDeviceName(std::string("Fireface UFX II"));
    EXPECT_EQ(window.panelSizeLimits()->detailHeight, before);
    loop.runDue();
    // The device-name line needs its 15 points in the detailed layout.
    EXPECT_EQ(window.panelSizeLimits()->detailHeight, before + 15);
}

TEST_F(ApplicationDelegateTest, PinningAndOpacityReachTheWindow) {
    launch();
    delegate->togglePin();
    delegate->model().setViewerOpacity(0.5);
    // The first value in each list is from the launch and the second from the test's own change,
    // so neither change may repeat the other property's call.
    EXPECT_EQ(host.onTop, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.opacities, (std::vector<double>{1.0, 0.5}));
    EXPECT_TRUE(defaults.boolForKey("pinned"));
}

TEST_F(ApplicationDelegateTest, FrameChangesAreSavedOnlyInsideTheLimits) {
    launch();
    const Rect fitting = surface.frame();
    // Assigning currentFrame plays a move by the window system, which the window is told of by the
    // didMove() that follows.
    surface.currentFrame.x += 40;
    window.didMove();
    EXPECT_EQ(defaults.stringForKey("meterWindowFrame"), rectText(surface.currentFrame));

    // A size the limits refuse is brought back and only then saved.
    surface.currentFrame.width = 5000;
    window.didResize();
    EXPECT_EQ(surface.frame().width, fitting.width);
    EXPECT_EQ(defaults.stringForKey("meterWindowFrame"), rectText(surface.frame()));

    // Without the resize rule a frame outside the limits is not saved.
    surface.currentFrame.width = 5000;
    window.didMove();
    EXPECT_EQ(defaults.stringForKey("meterWindowFrame"),
              rectText({surface.currentFrame.x, surface.currentFrame.y, fitting.width, surface.currentFrame.height}));

    EXPECT_EQ(window.willResize({5000, 5000}), window.panelSizeLimits()->clamp({5000, 5000}));
}

// The toolkit reports nothing while the window is hidden and only records
// the frame it is first shown with; the first size change after that is
// the window system's (a keyboard resize, a tiling layout), in the
// horizontal maximum too, and it stays.
// A size beyond the limits (a window system without a window manager does
// not hold them) is brought inside, and that is the user's frame.
TEST_F(ApplicationDelegateTest, TheFirstResizeAfterTheStartIsTheUsersFrame) {
    struct Case {
        bool horizontalMaximum;
        Size change;  // added to the size at the start
    };
    for (const Case c : {Case{false, {-40, -20}}, Case{true, {-40, -20}}, Case{false, {2000, -20}}}) {
        const bool horizontalMaximum = c.horizontalMaximum;
        SCOPED_TRACE(std::string(horizontalMaximum ? "in the horizontal maximum" : "in the user's frame") + ", " +
                     std::to_string(c.change.width));
        SettingsStore store;
        store.setObject("meterWindowFrame", "{{300, 300}, {360, 230}}");
        store.setObject(MeterWindow::configuredFrameKey, "{{300, 300}, {360, 230}}");
        store.setBool(MeterWindow::horizontalMaximumKey, horizontalMaximum);
        FakeWindowSurface shown;
        shown.currentFrame = {0, 0, 360, 230};
        shown.windowScreen = screen;
        shown.primaryScreen = screen;
        shown.allScreens = {screen};
        FakeHost shownHost{shown};
        MeterWindow started{shown, store};
        auto owner = ApplicationDelegate::create(loop, store, widths, services());
        owner->launch(started, shownHost);
        const Rect atStart = shown.frame();
        if (horizontalMaximum) ASSERT_EQ(atStart.size(), started.panelSizeLimits()->horizontalMaximum());

        // Connected only after the launch, so that what the launch does to the surface is not
        // reported back to the window, and the resize below is the first report it gets.
        shown.reportsTo = &started;
        const Size asked{atStart.width + c.change.width, atStart.height + c.change.height};
        const Size kept = started.panelSizeLimits()->clamp(asked);
        ASSERT_NE(kept, atStart.size());
        // The top edge stays where it was: y is the old top less the kept height, so each point
        // taken off the height raises y by one. The 10 added to x shows that the new place is kept
        // as well.
        const Rect resized{atStart.x + 10, atStart.maxY() - kept.height, kept.width, kept.height};
        // The surface gets the width as asked but the height as clamped, so in the third case
        // didResize() has just the width to bring inside the limits.
        shown.currentFrame = {resized.x, resized.y, asked.width, kept.height};
        started.didResize();

        EXPECT_EQ(shown.frame(), resized);
        EXPECT_EQ(store.stringForKey(MeterWindow::configuredFrameKey), rectText(resized));
        // A resize by the user ends the horizontal maximum; otherwise the next launch would take
        // that size again instead of this frame.
        EXPECT_FALSE(store.boolForKey(MeterWindow::horizontalMaximumKey));
        EXPECT_EQ(store.stringForKey("meterWindowFrame"), rectText(resized));
    }
}

TEST_F(ApplicationDelegateTest, TerminatingSavesTheFrameAndTheStatusFallsBackWhenTheDelegateIsGone) {
    launch();
    surface.currentFrame.x = 77;
    delegate->terminate();
    EXPECT_EQ(defaults.stringForKey("meterWindowFrame"), rectText(surface.currentFrame));

    std::weak_ptr<ApplicationDelegate> weak = delegate;
    // While the delegate lives, the text is the title of the monitor's status; after reset() it is
    // a fixed one. A strong reference left anywhere would keep the delegate alive and make the
    // check after reset() fail.
    EXPECT_EQ(ApplicationDelegate::connectionStatusText(weak), delegate->oscMonitor()->status().get().title());
    delegate.reset();
    EXPECT_EQ(ApplicationDelegate::connectionStatusText(weak), "Waiting for OSC");
    // The window outlives the delegate here, so its pointer must be cleared when the delegate
    // goes; what the window would ask of it, such as the control frames, then comes back empty.
    EXPECT_EQ(window.delegate, nullptr);
    EXPECT_TRUE(window.controlFrames().empty());
}

TEST_F(ApplicationDelegateTest, EveryWayOfHidingTheWindowSavesItsFrameAndEveryWayBackShowsIt) {
    launch();
    std::weak_ptr<ApplicationDelegate> weak = delegate;
    const auto callbacks = delegate->menuBarCallbacks([] {});
    WindowEvent closeShortcut;
    closeShortcut.type = WindowEvent::Type::keyDown;
    closeShortcut.modifierFlags = WindowEvent::command;
    closeShortcut.charactersIgnoringModifiers = "w";
    WindowEvent shortcutLetGo;
    shortcutLetGo.type = WindowEvent::Type::keyUp;
    shortcutLetGo.charactersIgnoringModifiers = "w";

    const std::vector<std::pair<const char*, std::function<void()>>> hides{
        {"the close shortcut",
         [&] {
             window.sendEvent(closeShortcut);
             window.sendEvent(shortcutLetGo);
         }},
        {"the window menu's Close Window", [&] { delegate->closeWindow(); }},
        {"the tray's Show Viewer", [&] { callbacks.toggleViewer(); }},
    };
    const std::vector<std::pair<const char*, std::function<void()>>> shows{
        {"a second launch", [&] { delegate->showWindow(); }},
        {"the tray's Show Viewer", [&] { callbacks.toggleViewer(); }},
    };
    // Rises by 10 per round, from 20 to 70, so a save that was missed leaves an older x in the
    // store and the check fails.
    double x = 10;
    // Three ways to hide and two ways to show give six rounds on one window. Each round must end
    // with the window shown: toggleViewer switches whatever it finds, so a show that failed would
    // turn a later hide into a show.
    for (const auto& [hideName, hide] : hides) {
        for (const auto& [showName, show] : shows) {
            SCOPED_TRACE(std::string(hideName) + ", then " + showName);
            // Moved without a report: only closing can save this frame.
            surface.currentFrame.x = x += 10;
            hide();
            EXPECT_FALSE(callbacks.isViewerVisible());
            EXPECT_EQ(defaults.stringForKey("meterWindowFrame"), rectText(surface.currentFrame));
            show();
            EXPECT_TRUE(ApplicationDelegate::isViewerVisible(weak));
        }
    }
}

TEST_F(ApplicationDelegateTest, EachScreenChangeAppliesTheLimitsOfTheScreenConcerned) {
    constexpr DisplayScreen small{{1280, 0, 500, 400}, {1280, 0, 500, 380}};
    launch();
    loop.runDue();
    const Size onLarge = computeSizeLimits(delegate->model(), screen, 0).nativeMaximum();
    const Size onSmall = computeSizeLimits(delegate->model(), small, 0).nativeMaximum();
    ASSERT_NE(onLarge, onSmall);
    ASSERT_EQ(surface.maximumSize(), onLarge);

    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"the window moved to the small screen", [&] { window.didChangeScreen(); }},
        {"the screens were rearranged", [&] { delegate->screenParametersDidChange(); }},
        {"the window is about to move there", [&] { window.prepareForScreen(small); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Each round starts on the large screen again; otherwise the small one's maximum would
        // still be set from the round before and the change would prove nothing.
        surface.windowScreen = screen;
        window.didChangeScreen();
        ASSERT_EQ(surface.maximumSize(), onLarge);
        // prepareForScreen names its screen; the others ask the window where it is.
        if (std::string(name) != "the window is about to move there") surface.windowScreen = small;
        change();
        EXPECT_EQ(surface.maximumSize(), onSmall);
    }
}

TEST_F(ApplicationDelegateTest, NewReadingsAndTheDeviceNameReachTheSharedFrameAtOnce) {
    defaults.setBool("sharesMobileMeters", true);
    launch();
    auto& listenerOnNetwork = *transport->listeners.at(0);
    listenerOnNetwork.deliver(testing::TransportKind::ready);
    auto peer = listenerOnNetwork.connect();
    peer->becomeReady();
    while (peer->inFlight()) peer->completeSend();
    const std::size_t before = peer->sends.size();

    listener->report(OSCUDPListener::State::ready());
    listener->deliver(intake_test::datagram("/status/device", {std::string("UFX III")}));
    listener->deliver(intake_test::datagram("/level/in/0", {-3.0f}));
    loop.advance(OSCReceiveMonitor::tickInterval);
    ASSERT_GT(peer->sends.size(), before);
    while (peer->inFlight()) peer->completeSend();  // the newest frame follows the one in flight

    // The last send is read because a frame that was already in flight may hold older values.
    const auto frame = peer->frameOfSend(peer->sends.size() - 1);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->deviceName, "UFX III");
    ASSERT_FALSE(frame->groups.empty());
    ASSERT_FALSE(frame->groups[0].channels.empty());
    // -3 and -10 are exact in binary, so the float in the datagram can be compared with the double
    // in the frame without a tolerance.
    EXPECT_EQ(frame->groups[0].channels[0].level, -3.0);

    // A new level alone, the name unchanged, is sent as well.
    listener->deliver(intake_test::datagram("/level/in/0", {-10.0f}));
    loop.advance(OSCReceiveMonitor::tickInterval);
    while (peer->inFlight()) peer->completeSend();
    const auto next = peer->frameOfSend(peer->sends.size() - 1);
    ASSERT_TRUE(next && !next->groups.empty() && !next->groups[0].channels.empty());
    EXPECT_EQ(next->groups[0].channels[0].level, -10.0);
}

TEST_F(ApplicationDelegateTest, AppliedSettingsGiveTheMonitorTheShownChannelCountsBeforeItRebinds) {
    launch();
    delegate->model().select(12, ChannelGroup::output);  // not yet refreshed: the refresh waits a turn
    listener->countsAtStart.clear();
    delegate->connectionSettings().showSettings();  // the drafts are filled from the stored preferences
    delegate->connectionSettings().listenPortDraft.set("9555");
    delegate->connectionSettings().applyDrafts();
    // The output count was 2 at the launch and the refresh to 12 has not run, so a 12 here means
    // that applying the drafts hands over the model's counts before the receiver starts on the new
    // port.
    ASSERT_EQ(listener->countsAtStart.size(), 1u);
    EXPECT_EQ(listener->countsAtStart[0].at(ChannelGroup::output), 12);
}

TEST_F(ApplicationDelegateTest, TheHelpOpensOnceAtTheFirstLaunchOnly) {
    struct Case {
        const char* name;
        bool storeViewerWindowVisible;
        bool storeHelpShown;
        bool helpOpens;
    };
    const Case cases[] = {
        {"empty settings", false, false, true},
        {"an older viewer's window key", true, false, false},
        {"a later launch", false, true, false},
    };
    for (const auto& c : cases) {
        SettingsStore fresh;
        // Null now means that this launch made no settings window; the pointer from the round
        // before must not be read again.
        settingsWindow = nullptr;
        // The value is arbitrary: that the key is there at all marks settings left by an older
        // viewer.
        if (c.storeViewerWindowVisible) fresh.setObject("viewerWindowVisible", std::string("anything"));
        if (c.storeHelpShown) fresh.setBool("hasShownConnectionHelp", true);
        MeterWindow freshWindow{surface, fresh};
        surface.reportsTo = &freshWindow;
        delegate = ApplicationDelegate::create(loop, fresh, widths, services());
        delegate->launch(freshWindow, host);
        // Set in all three cases, so where the help is held back, a later launch does not open it
        // either.
        EXPECT_TRUE(fresh.boolForKey("hasShownConnectionHelp")) << c.name;
        EXPECT_EQ(settingsWindow != nullptr && settingsWindow->visible, c.helpOpens) << c.name;
        if (c.helpOpens) {
            EXPECT_EQ(delegate->connectionSettings().page().get(), ConnectionSettingsController::Page::help);
        }
        // The window and the store of this round end with its scope, and the delegate was launched
        // with both, so it has to go first.
        delegate.reset();
    }
}

TEST_F(ApplicationDelegateTest, TheMonitorsStatusReachesTheSettingsWindowAndSharingStartsWhenItWasOn) {
    defaults.setBool("sharesMobileMeters", true);
    defaults.setObject(ConnectionSettingsController::listenPortKey, std::string(""));
    defaults.setObject(ConnectionSettingsController::sendPortKey, std::string(""));
    launch();
    EXPECT_EQ(delegate->connectionSettings().statusMessage().get(),
              delegate->oscMonitor()->status().get().settingsMessage());
    // The stored setting alone starts sharing, with one listener on each transport.
    ASSERT_EQ(transport->listeners.size(), 1u);
    EXPECT_TRUE(transport->listeners[0]->started);
    ASSERT_EQ(webTransport->listeners.size(), 1u);
    EXPECT_TRUE(webTransport->listeners[0]->started);

    delegate->terminate();
    EXPECT_TRUE(transport->listeners[0]->cancelled);
    EXPECT_TRUE(webTransport->listeners[0]->cancelled);
}

TEST_F(ApplicationDelegateTest, TheMeterPageIsSwitchedWithSharingAndItsAddressIsShownWhileItListens) {
    launch();
    auto callbacks = delegate->menuBarCallbacks({});
    EXPECT_TRUE(webTransport->listeners.empty());
    EXPECT_TRUE(callbacks.sharingAddresses().empty());

    callbacks.toggleMeterSharing();
    ASSERT_EQ(webTransport->listeners.size(), 1u);
    EXPECT_TRUE(webTransport->listeners[0]->started);
    const auto addresses = callbacks.sharingAddresses();
    ASSERT_FALSE(addresses.empty());
    for (const auto& address : addresses) EXPECT_NE(address.find(":4242/"), std::string::npos) << address;

    callbacks.toggleMeterSharing();
    EXPECT_TRUE(webTransport->listeners[0]->cancelled);
    EXPECT_FALSE(defaults.boolForKey("sharesMobileMeters"));
    EXPECT_TRUE(callbacks.sharingAddresses().empty());
}

// What sharing does is one line for the tooltip and the log, logged once per
// change once it has settled: a start without a DNS-SD daemon says so once,
// not at every attempt.
TEST_F(ApplicationDelegateTest, SharingSaysWhatItDoesInOneLineLoggedOncePerChange) {
    using Advertised = MobileMeterAdvertisement::Kind;
    defaults.setInteger("webViewerPort", 29342);
    webTransport->listeningPort = 29342;
    launch();
    auto callbacks = delegate->menuBarCallbacks({});
    EXPECT_EQ(callbacks.sharingStatus(), "");

    callbacks.toggleMeterSharing();
    auto& page = *webTransport->listeners.at(0);
    auto& companions = *transport->listeners.at(0);
    page.advertise(Advertised::notAdvertised, "avahi-daemon is not running");
    companions.advertise(Advertised::notAdvertised, "avahi-daemon is not running");
    // Two reports have come in, but nothing is logged until sharingLogDelay has passed, so both
    // end up in one line.
    EXPECT_TRUE(logLines.empty());
    loop.advance(ApplicationDelegate::sharingLogDelay);
    const std::string unadvertised = delegate->sharingStatus().text();
    EXPECT_EQ(unadvertised.find("sharing on "), 0U) << unadvertised;
    // The reason is given once although both listeners reported it; the page's port comes before
    // it and the companions' port, 4242, after it.
    EXPECT_NE(unadvertised.find(":29342; not advertised: avahi-daemon is not running; companions on port 4242"),
              std::string::npos)
        << unadvertised;
    EXPECT_EQ(logLines, std::vector<std::string>{"peakwell: " + unadvertised});
    EXPECT_EQ(callbacks.sharingStatus(), unadvertised);
    // Still no daemon: nothing more to say, however long it lasts.
    page.advertise(Advertised::notAdvertised, "avahi-daemon is not running");
    loop.advance(60);
    EXPECT_EQ(logLines.size(), 1U);

    // The daemon appears.
    page.advertise(Advertised::advertised, "Peakwell");
    companions.advertise(Advertised::advertised, "Peakwell");
    loop.advance(ApplicationDelegate::sharingLogDelay);
    ASSERT_EQ(logLines.size(), 2U);
    EXPECT_EQ(logLines[1].find("not advertised"), std::string::npos) << logLines[1];
    EXPECT_NE(logLines[1].find(":29342"), std::string::npos) << logLines[1];

    callbacks.toggleMeterSharing();
    loop.advance(ApplicationDelegate::sharingLogDelay);
    // Switching off is worth a line in the log, while the status given to the menu is empty when
    // sharing is off.
    EXPECT_EQ(logLines.back(), "peakwell: sharing is off");
    EXPECT_EQ(logLines.size(), 3U);
    EXPECT_EQ(callbacks.sharingStatus(), "");
}

// Someone else holds the page's port: the page is elsewhere for this run,
// the status says so, and the kept port is left for the next start.
TEST_F(ApplicationDelegateTest, ThePageOnAnotherPortIsForThisRunOnly) {
    defaults.setInteger("webViewerPort", 29342);
    defaults.setBool("sharesMobileMeters", true);
    // The transport listens on 41000 although 29342 is stored, as if that port were in use.
    webTransport->listeningPort = 41000;
    launch();
    const std::string text = delegate->sharingStatus().text();
    EXPECT_NE(text.find(":41000 (the page is on another port this time: 29342 is taken)"), std::string::npos) << text;
    // Storing 41000 here would move the page for good after a single clash.
    EXPECT_EQ(defaults.integerForKey("webViewerPort"), 29342);
}

// `peakwell --share on|off` while the program runs: switched as the menu
// does, and kept; asking for what already is changes nothing.
TEST_F(ApplicationDelegateTest, SharingIsSwitchedFromOutsideTheMenusToo) {
    launch();
    delegate->setSharing(true);
    EXPECT_TRUE(defaults.boolForKey("sharesMobileMeters"));
    ASSERT_EQ(transport->listeners.size(), 1U);
    ASSERT_EQ(webTransport->listeners.size(), 1U);
    EXPECT_TRUE(transport->listeners[0]->started);
    EXPECT_TRUE(webTransport->listeners[0]->started);
    // A restart would show as a second listener or as a cancelled first one; neither may happen.
    delegate->setSharing(true);
    EXPECT_EQ(transport->listeners.size(), 1U);
    EXPECT_FALSE(transport->listeners[0]->cancelled);

    delegate->setSharing(false);
    EXPECT_FALSE(defaults.boolForKey("sharesMobileMeters"));
    EXPECT_TRUE(transport->listeners[0]->cancelled);
    EXPECT_TRUE(webTransport->listeners[0]->cancelled);
    delegate->setSharing(false);
    EXPECT_FALSE(defaults.boolForKey("sharesMobileMeters"));
}

// The popover's own sharing and quit rows, while no tray is up, reach the
// same sharing host as the tray menu and end the program the window's way.
TEST_F(ApplicationDelegateTest, WithoutATrayThePopoverSharesAndQuits) {
    launch();
    bool trayShown = true;
    // The variable is captured by reference, so the test can change the answer between two
    // openings of the menu, and the rows offered must follow it.
    delegate->isStatusItemShown = [&trayShown] { return trayShown; };
    int terminations = 0;
    window.terminateApplication = [&terminations] { ++terminations; };
    // Opens the menu afresh on every call, so a row's check mark is that of the present state. The
    // row is copied out of the content and can still be chosen after this function has returned; a
    // title that is not there gives nullopt.
    auto row = [this](const std::string& title) -> std::optional<ViewerMenuRow> {
        auto content = delegate->viewerContextMenu().show({10, 10}, {0, 0, 360, 230}, true, [] {});
        for (const auto& section : content->mainColumn())
            for (const auto& candidate : section)
                if (candidate.title == title) return candidate;
        return std::nullopt;
    };
    EXPECT_FALSE(row("Share Meters with Mobile"));

    trayShown = false;
    auto share = row("Share Meters with Mobile");
    ASSERT_TRUE(share);
    EXPECT_EQ(share->checked, false);
    share->choose();
    EXPECT_TRUE(delegate->mobileMeterHost().isEnabled());
    ASSERT_EQ(transport->listeners.size(), 1u);
    EXPECT_TRUE(transport->listeners[0]->started);
    EXPECT_EQ(row("Share Meters with Mobile")->checked, true);
    EXPECT_EQ(delegate->menuBarCallbacks({}).isSharingMeters(), true);

    row("Quit")->choose();
    EXPECT_EQ(terminations, 1);
}

TEST_F(ApplicationDelegateTest, TheSharedFrameHoldsTheVisibleGroupsShownChannelsAndFallsBackToEmpty) {
    defaults.setInteger("channels.Output", 3);
    // Playback is left out and input keeps its default of 2 channels, so the frame has two groups,
    // with 2 and 3 channels.
    defaults.setObject("visibleChannelGroups", std::vector<std::string>{"Input", "Output"});
    launch();
    ReadingsMap readings;
    // Readings are indexed from 0 and the frame numbers channels from 1: index 1 becomes channel
    // 2, while index 5 lies beyond the 3 output channels and is dropped.
    readings[ChannelGroup::output][1] = MeterReading{-12.0, -6.0, -3.0};
    readings[ChannelGroup::output][5] = MeterReading{-1.0, -1.0, 0.0};  // not shown
    delegate->feed()->update(readings);
    delegate->model().setDeviceName(std::string("UFX"));

    std::weak_ptr<ApplicationDelegate> weak = delegate;
    const MobileMeterFrame frame = ApplicationDelegate::currentMobileFrame(weak);
    ASSERT_EQ(frame.groups.size(), 2u);
    EXPECT_EQ(frame.groups[0].kind, MobileMeterKind::input);
    EXPECT_EQ(frame.groups[0].channels.size(), 2u);
    ASSERT_EQ(frame.groups[1].channels.size(), 3u);
    EXPECT_EQ(frame.groups[1].channels[1], (MobileMeterChannel{2, -12.0, -6.0, -3.0}));
    // A shown channel with no reading stays in the frame without values, so the channels keep
    // their places.
    EXPECT_EQ(frame.groups[1].channels[2], (MobileMeterChannel{3, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(frame.deviceName, "UFX");
    EXPECT_TRUE(ApplicationDelegate::isViewerVisible(weak));

    delegate.reset();
    // With the delegate gone, the weak pointer gives an empty frame and a hidden viewer, so a
    // caller that outlives the delegate still gets an answer.
    EXPECT_EQ(ApplicationDelegate::currentMobileFrame(weak), MobileMeterFrame());
    EXPECT_FALSE(ApplicationDelegate::isViewerVisible(weak));
}

}  // namespace
}  // namespace peakwell
