#pragma once

// <windows.h> as the front end includes it, always through here: it names
// DrawTextW DrawText, which is the display list's text command; the program
// calls DrawTextW by its own name where it needs it.
#include <windows.h>

#undef DrawText
