#pragma once

// GDI+'s headers with what they need first: the lean Windows headers the
// build uses leave out the COM declarations GDI+ names.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

// <windows.h> names DrawTextW DrawText, the display list's text command;
// the program calls DrawTextW by its own name where it needs it.
#undef DrawText
