#pragma once

#include <array>
#include <string_view>

// The fixed texts of the connection settings page, the same in every front
// end: the fields' labels and hints (the host's hint depends on the
// platform and comes from ConnectionSettingsController::hostHint()), the
// samples section and the buttons.
namespace peakwell::connection_settings_texts {

// The settings page's fields, top to bottom.
enum class Field { host, listenPort, sendPort, faderSubmix };

struct FieldText {
    Field field;
    // A name for the field's controls, for tests and accessibility tools.
    std::string_view name;
    std::string_view label;
    // Empty for the host, whose hint the controller gives.
    std::string_view hint;
};

inline constexpr std::array<FieldText, 4> fields{{
    {Field::host, "host", "TotalMix host", ""},
    {Field::listenPort, "listenPort", "Viewer receive port", "Match TotalMix FX\u2019s outgoing port."},
    {Field::sendPort, "sendPort", "TotalMix incoming port",
     "Optional for meters. Used to request fader values from TotalMix FX."},
    {Field::faderSubmix, "faderSubmix", "Input / Playback fader submix",
     "Output channel number. Use the first channel of a stereo output."},
}};

inline constexpr std::string_view samplesTitle = "OSC message samples";
inline constexpr std::string_view copyButton = "Copy";
inline constexpr std::string_view copyButtonAccessibleName = "Copy OSC messages";
inline constexpr std::string_view helpButton = "Connection Help";
inline constexpr std::string_view doneButton = "Done";

}  // namespace peakwell::connection_settings_texts
