#pragma once

#include <string>

namespace peakwell {

// The connection status of the OSC intake, with its three texts: a short
// title (menu-bar status line), a detail (context popover) and the status
// line of the connection settings window.
struct OSCReceiveStatus {
    enum class Case { failed, needsPort, opening, waiting, receivingOSC, receivingLevels, awaitingLevelChange };

    Case kind = Case::opening;
    std::string message;  // the failure's text; empty for every other case

    static OSCReceiveStatus failed(std::string message) { return {Case::failed, std::move(message)}; }
    static OSCReceiveStatus needsPort() { return {Case::needsPort, {}}; }
    static OSCReceiveStatus opening() { return {Case::opening, {}}; }
    static OSCReceiveStatus waiting() { return {Case::waiting, {}}; }
    static OSCReceiveStatus receivingOSC() { return {Case::receivingOSC, {}}; }
    static OSCReceiveStatus receivingLevels() { return {Case::receivingLevels, {}}; }
    static OSCReceiveStatus awaitingLevelChange() { return {Case::awaitingLevelChange, {}}; }

    std::string title() const;
    std::string detail() const;
    std::string settingsMessage() const;

    // Same case and, when failed, the same message.
    bool operator==(const OSCReceiveStatus& other) const {
        return kind == other.kind && (kind != Case::failed || message == other.message);
    }
};

}  // namespace peakwell
