#pragma once

#include <array>

namespace peakwell {

// One key the program keeps in the settings store: its name, what is stored
// under it, what the program uses while it is absent (or unusable), and the
// type that reads and writes it. The owners take their key names from the
// table below and apply the defaults themselves; the README's settings
// section lists the same rows, word for word.
struct SettingsKey {
    const char* key;
    const char* type;
    // What an absent key means. Where that is one plain value, the owner
    // takes it from here (the mixer host).
    const char* defaultValue;
    const char* owner;
};

namespace settings_keys {

// Connection preferences and the help page.
inline constexpr SettingsKey totalMixListenPort{"totalMixListenPort", "decimal string",
                                                "9001 when neither port key exists", "ConnectionSettingsController"};
inline constexpr SettingsKey totalMixSendPort{"totalMixSendPort", "decimal string, empty for none",
                                              "7001 when neither port key exists", "ConnectionSettingsController"};
inline constexpr SettingsKey totalMixFaderSubmix{"totalMixFaderSubmix", "integer, zero-based", "0",
                                                 "ConnectionSettingsController"};
inline constexpr SettingsKey totalMixHost{"totalMixHost", "string", "127.0.0.1", "ConnectionSettingsController"};
inline constexpr SettingsKey connectionHelpLanguage{"connectionHelpLanguage", "language code (en, de, zh-Hans, …)",
                                                    "from the desktop's preferred languages",
                                                    "ConnectionSettingsController"};

// The meters shown and how the window shows them.
inline constexpr SettingsKey inputChannels{"channels.Input", "integer 1 … 24", "2", "MeterModel"};
inline constexpr SettingsKey playbackChannels{"channels.Playback", "integer 1 … 24", "2", "MeterModel"};
inline constexpr SettingsKey outputChannels{"channels.Output", "integer 1 … 24", "2", "MeterModel"};
inline constexpr SettingsKey visibleChannelGroups{
    "visibleChannelGroups", "array of group names (Input, Playback, Output)", "all three groups", "MeterModel"};
inline constexpr SettingsKey pinned{"pinned", "boolean", "false", "MeterModel"};
inline constexpr SettingsKey viewerOpacity{"viewerOpacity", "double 0.3 … 1", "1.0", "MeterModel"};

// The application's start and the meter window's frame.
inline constexpr SettingsKey meterWindowFrame{"meterWindowFrame", "rectangle text {{x, y}, {w, h}}",
                                              "absent: the window is centred", "ApplicationDelegate"};
inline constexpr SettingsKey hasShownConnectionHelp{"hasShownConnectionHelp", "boolean", "false",
                                                    "ApplicationDelegate"};
inline constexpr SettingsKey viewerWindowVisible{"viewerWindowVisible", "any; only its presence is read", "absent",
                                                 "ApplicationDelegate"};
inline constexpr SettingsKey meterWindowConfiguredFrame{"meterWindowConfiguredFrame", "rectangle text {{x, y}, {w, h}}",
                                                        "absent", "MeterWindow"};
inline constexpr SettingsKey meterWindowConfiguredSize{"meterWindowConfiguredSize", "size text {w, h}; read only",
                                                       "absent", "MeterWindow"};
inline constexpr SettingsKey meterWindowUsesHorizontalMaximum{"meterWindowUsesHorizontalMaximum", "boolean", "false",
                                                              "MeterWindow"};

// The tray item and sharing.
inline constexpr SettingsKey menuBarShowsLiveMeters{"menuBarShowsLiveMeters", "boolean", "true", "MenuBarController"};
inline constexpr SettingsKey sharesMobileMeters{"sharesMobileMeters", "boolean", "false", "MobileMeterHost"};
inline constexpr SettingsKey webViewerPort{"webViewerPort", "integer 1024 … 65535, a port browsers open",
                                           "29300 + the user id modulo 100", "WebViewerAddress"};

// Every key the program stores, in the order the README lists them.
inline constexpr std::array all{
    totalMixListenPort,
    totalMixSendPort,
    totalMixFaderSubmix,
    totalMixHost,
    connectionHelpLanguage,
    inputChannels,
    playbackChannels,
    outputChannels,
    visibleChannelGroups,
    pinned,
    viewerOpacity,
    meterWindowFrame,
    hasShownConnectionHelp,
    viewerWindowVisible,
    meterWindowConfiguredFrame,
    meterWindowConfiguredSize,
    meterWindowUsesHorizontalMaximum,
    menuBarShowsLiveMeters,
    sharesMobileMeters,
    webViewerPort,
};

}  // namespace settings_keys
}  // namespace peakwell
