#pragma once

// GDI+'s headers with what they need first: the lean Windows headers the
// build uses leave out the COM declarations GDI+ names.
#include "win32/platform/windows_api.hpp"
#include <objidl.h>
#include <gdiplus.h>
