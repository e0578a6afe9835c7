#pragma once

// The Windows API for the front end's files. <windows.h> names its
// functions' UTF-16 forms through macros, among them DrawText, which would
// rename the core's DrawText command in the files that see both (and make
// two different types of one name across the program). The front end calls
// the W functions by their own names, so that macro goes.
#include <windows.h>

#undef DrawText
