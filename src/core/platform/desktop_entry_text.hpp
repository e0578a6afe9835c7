#pragma once

#include <string>

namespace peakwell {

// Values of a desktop entry file (.desktop), written by the rules of the
// freedesktop.org Desktop Entry format, so that any launcher or session
// reads back exactly the text that went in.

// A value of type string: backslash, newline, tab and carriage return
// escaped, and a leading space kept (\s), which readers would otherwise trim.
std::string desktopEntryString(const std::string& value);

// One argument of an Exec line, ready to be the whole value or joined to
// others with spaces: in double quotes when it holds a reserved character
// (with ", `, $ and \ escaped inside them), every % doubled so no launcher
// mistakes it for a field code, and then escaped as a string value.
std::string desktopEntryExecArgument(const std::string& argument);

}  // namespace peakwell
