#pragma once

namespace peakwell::ui {

// How long after the launch the allocator gives back what the start left
// free: by then the window has painted its first frames, and the font
// database, the settings document and the decoded images of the start have
// released their temporaries.
inline constexpr int startupMemoryReleaseDelayMs = 1500;
// Blocks at least this large get pages of their own, returned to the
// system when freed.
inline constexpr int ownPagesThresholdBytes = 128 * 1024;

// Before anything allocates: keeps the allocator from raising the size at
// which a block gets pages of its own. The C library raises it to the
// largest block freed so far, so after the window icon's large pictures
// (a quarter of a megabyte each) every block below that size comes from
// the heap, which then keeps the pages those transient pictures needed.
// Does nothing where the C library has no such setting.
void keepLargeBlocksOutOfTheHeap();

// Once, on the main loop, `startupMemoryReleaseDelayMs` after the call:
// hands the allocator's free pages back to the system. The start frees a
// few hundred kilobytes in the middle of the heap that the C library would
// otherwise keep resident for the program's whole life, which runs all day.
// Does nothing where the C library offers no such call.
void releaseStartupMemoryLater();

}  // namespace peakwell::ui
