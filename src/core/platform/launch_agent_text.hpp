#pragma once

#include <string>
#include <string_view>

namespace peakwell {

// Text in an XML property list: the five characters XML reserves written as
// entities, so a path holding '&' or '<' reads back as it went in and can
// never close the element it stands in.
std::string propertyListText(std::string_view text);

// The property list of a per-user LaunchAgent (~/Library/LaunchAgents/
// <label>.plist) that starts `executable` once when the user logs in:
// Label, ProgramArguments with the executable alone, RunAtLoad, and
// ProcessType "Interactive" so the system does not throttle a program the
// user watches.
std::string launchAgentPropertyList(std::string_view label, std::string_view executable);

}  // namespace peakwell
