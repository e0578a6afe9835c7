/*
 * Builds the property list in memory as fixed XML with two values spliced in. Both go through
 * propertyListText() first, so callers pass plain text, not text already escaped.
 */
#include "core/platform/launch_agent_text.hpp"

namespace peakwell {

// Each input character is looked at once, so the '&' of an entity just written is not escaped
// again: `a&b` gives `a&amp;b`. Other bytes pass through unchanged, which keeps multi-byte UTF-8
// characters whole.
std::string propertyListText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&apos;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string launchAgentPropertyList(std::string_view label, std::string_view executable) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "<dict>\n"
           "\t<key>Label</key>\n"
           "\t<string>" +
           propertyListText(label) +
           "</string>\n"
           "\t<key>ProgramArguments</key>\n"
           "\t<array>\n"
           "\t\t<string>" +
           propertyListText(executable) +
           "</string>\n"
           "\t</array>\n"
           "\t<key>RunAtLoad</key>\n"
           "\t<true/>\n"
           "\t<key>ProcessType</key>\n"
           "\t<string>Interactive</string>\n"
           "</dict>\n"
           "</plist>\n";
}

}  // namespace peakwell
