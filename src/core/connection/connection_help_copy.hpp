#pragma once

#include <string>
#include <vector>

namespace peakwell {

// Every text of the connection help page in one language.
struct ConnectionHelpCopy {
    // Heading of the help page, and the window title while the help page is shown.
    std::string title;
    // The numbered setup steps, in order; always three.
    std::vector<std::string> steps;
    // The closing remark under the steps.
    std::string note;
    // Title of the button that opens the settings page.
    std::string settingsButton;
    // Title of the button that hides the window.
    std::string doneButton;
    // Accessibility label of the language picker.
    std::string languageLabel;
    // The version requirement shown above the steps.
    std::string compatibility;

    bool operator==(const ConnectionHelpCopy&) const = default;
};

}  // namespace peakwell
