/*
 * Chooses between a static icon and a live meter row for the tray button, and supplies the menu's
 * states and actions. Readings, model changes and screen changes arrive through subscriptions and
 * end in updateImage, which picks the mode from the current state and compares with what it last
 * showed before it calls the button. At most one of shownIcon_ and displayedRow_ is set, so a
 * change of mode always reaches the button. Menu commands either change state held here or in the
 * model, or go out through optional callbacks.
 */
#include "core/shell/menu_bar_controller.hpp"

#include <utility>
#include <variant>
#include <vector>

namespace peakwell {

std::shared_ptr<MenuBarController> MenuBarController::create(MainLoop& loop, MeterModel& model,
                                                             std::shared_ptr<MeterFeed> feed, SettingsStore& defaults,
                                                             MenuBarStatusButton* button, Callbacks callbacks) {
    std::shared_ptr<MenuBarController> controller(
        new MenuBarController(model, std::move(feed), defaults, button, std::move(callbacks)));
    // The subscriptions drop the value each stream starts with, so the first image has to be drawn
    // by hand.
    controller->updateImage(controller->feed_->readings().get());
    // Runs after construction because weak_from_this() yields an empty pointer until a shared_ptr
    // owns the object.
    controller->subscribe(loop);
    return controller;
}

MenuBarController::MenuBarController(MeterModel& model, std::shared_ptr<MeterFeed> feed, SettingsStore& defaults,
                                     MenuBarStatusButton* button, Callbacks callbacks)
    : model_(model),
      feed_(std::move(feed)),
      defaults_(defaults),
      button_(button),
      callbacks_(std::move(callbacks)),
      showsLiveMeters_(readShowsLiveMeters(defaults)) {}

// The throttle interval is read from the button once, here, and stays the same for the life of the
// subscription.
void MenuBarController::subscribe(MainLoop& loop) {
    // A strong pointer in these closures would form a cycle through observers_ and keep the
    // controller alive for ever.
    std::weak_ptr<MenuBarController> weak = weak_from_this();

    // Readings, only while live meters show, at most one per interval.
    observers_.insert(feed_->readings()
                          .stream()
                          .dropFirst()
                          .filter([weak](const ReadingsMap&) {
                              // Filtering ahead of the throttle keeps readings that arrive in icon
                              // mode from starting an interval. updateImage checks the mode again,
                              // since it may change before a held reading is delivered.
                              auto self = weak.lock();
                              return self && self->liveMode();
                          })
                          .throttle(loop, readingsIntervalFor(button_))
                          .sink([weak](const ReadingsMap& readings) {
                              if (auto self = weak.lock()) self->updateImage(readings);
                          }));

    // What the row is built from, other than readings.
    observers_.insert(Stream<Unit>::merge({model_.selected().stream().dropFirst().signal(),
                                           model_.visibleGroups().stream().dropFirst().signal(),
                                           Stream<Unit>::fromSubject(screenChanges_)})
                          .receiveOn(loop)
                          .sink([weak](const Unit&) {
                              // The merged signals carry no values, so the readings are fetched
                              // when the redraw runs.
                              if (auto self = weak.lock()) self->updateImage(self->feed_->readings().get());
                          }));
}

void MenuBarController::updateImage(const ReadingsMap& readings) {
    if (button_ == nullptr) return;
    if (!liveMode()) {
        displayedRow_.reset();
        const IconLook look{button_->height(), button_->backingScale(), button_->appearance()};
        // An empty shownIcon_ differs from every look, so the icon is drawn after a meter row; a
        // move from scale 1 to scale 2 also draws it again.
        if (shownIcon_ != look) button_->showIcon();
        shownIcon_ = look;
        return;
    }
    const double height = MenuBarMeterRow::imageHeight(button_->height(), button_->statusBarThickness());
    const double inset = MenuBarMeterRow::verticalInsetFor(button_->backingScale());
    MenuBarMeterRow row(model_, readings, height, inset, button_->appearance());
    // Equal rows end here, before the cost of drawing at every pixel size.
    if (displayedRow_ && *displayedRow_ == row) return;
    TrayMeterIcon::Picture picture = TrayMeterIcon::drawAt(row, button_->imagePixels());
    // displayedPicture_ survives a reset of displayedRow_, so it counts only while a row is set.
    const bool samePicture = displayedRow_ && picture == displayedPicture_;
    // Stored even when the picture is unchanged, so that the next comparison is with the newest
    // row.
    displayedRow_ = std::move(row);
    // Levels that differ within a pixel leave every image as it is.
    if (samePicture) return;
    displayedPicture_ = std::move(picture);
    shownIcon_.reset();
    button_->showMeterRow(*displayedRow_, displayedPicture_);
}

double MenuBarController::readingsIntervalFor(const MenuBarStatusButton* button) {
    return button && button->imagesTravelToHost() ? hostReadingsInterval : readingsInterval;
}

void MenuBarController::screenParametersDidChange() {
    // Without a row, both comparisons in updateImage fail and the next meter picture is handed
    // over.
    displayedRow_.reset();
    screenChanges_.send(Unit{});
}

MenuBarMenu::State MenuBarController::menuWillOpen() const {
    MenuBarMenu::State state;
    // Calling an empty std::function throws, so each callback is tested first and a missing one
    // leaves its state off or empty.
    state.statusTitle = callbacks_.connectionStatus ? callbacks_.connectionStatus() : std::string();
    state.viewerOn = callbacks_.isViewerVisible && callbacks_.isViewerVisible();
    state.liveMetersOn = showsLiveMeters_;
    state.pinOn = model_.pinned().get();
    state.shareMetersOn = callbacks_.isSharingMeters && callbacks_.isSharingMeters();
    // Two addresses A and B give "Meters in a browser: A or B"; with none the tooltip stays empty.
    if (callbacks_.sharingAddresses) {
        for (const auto& address : callbacks_.sharingAddresses()) {
            state.shareMetersToolTip += (state.shareMetersToolTip.empty() ? "Meters in a browser: " : " or ") + address;
        }
    }
    return state;
}

void MenuBarController::toggleViewerAction() {
    if (callbacks_.toggleViewer) callbacks_.toggleViewer();
}

void MenuBarController::toggleLiveMeters() {
    // Flipped before the redraw, because updateImage decides the mode from this flag.
    showsLiveMeters_ = !showsLiveMeters_;
    defaults_.setBool(showsLiveMetersKey, showsLiveMeters_);
    updateImage(feed_->readings().get());
}

void MenuBarController::togglePin() { model_.setPinned(!model_.pinned().get()); }

void MenuBarController::toggleMeterSharingAction() {
    if (callbacks_.toggleMeterSharing) callbacks_.toggleMeterSharing();
}

void MenuBarController::openConnectionSettings() {
    if (callbacks_.showConnectionSettings) callbacks_.showConnectionSettings();
}

void MenuBarController::openConnectionHelp() {
    if (callbacks_.showConnectionHelp) callbacks_.showConnectionHelp();
}

void MenuBarController::quit() {
    if (callbacks_.terminateApplication) callbacks_.terminateApplication();
}

void MenuBarController::choose(MenuBarMenu::Item item) {
    using Item = MenuBarMenu::Item;
    switch (item) {
        case Item::viewer: toggleViewerAction(); break;
        case Item::liveMeters: toggleLiveMeters(); break;
        case Item::pin: togglePin(); break;
        case Item::shareMeters: toggleMeterSharingAction(); break;
        case Item::connectionSettings: openConnectionSettings(); break;
        case Item::connectionHelp: openConnectionHelp(); break;
        case Item::quit: quit(); break;
        case Item::status:
        case Item::opacity:
        case Item::separator: break;
    }
}

bool MenuBarController::readShowsLiveMeters(const SettingsStore& defaults) {
    const auto stored = defaults.objectForKey(showsLiveMetersKey);
    if (!stored) return true;
    // get_if does not convert: a stored text "false" is no boolean and reads as on.
    if (const auto* value = std::get_if<bool>(&*stored)) return *value;
    return true;
}

std::string MenuBarController::toolTip(const std::optional<std::string>& applicationName) {
    return applicationName.value_or(fallbackName);
}

std::string MenuBarController::toolTipText(const std::optional<std::string>& applicationName) const {
    std::string text = toolTip(applicationName);
    // An empty line adds no line break, so with no connection status the sharing status moves up
    // to the second line.
    for (const auto& line : {callbacks_.connectionStatus, callbacks_.sharingStatus}) {
        const std::string said = line ? line() : std::string();
        if (!said.empty()) text += "\n" + said;
    }
    return text;
}

}  // namespace peakwell
