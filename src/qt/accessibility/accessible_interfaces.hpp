#pragma once

namespace peakwell::ui {

// Hands Qt's accessibility the interfaces of the program's own painted
// widgets (the meter panel with its strips, the popover's rows), which Qt
// cannot describe by itself, and leaves decorations out of plain containers.
// Qt keeps one list of such factories for the whole process and asks the
// one installed last first: call this once, right after the application
// object is made (which installs Qt's own), so it comes before Qt's.
void installAccessibleInterfaces();

}  // namespace peakwell::ui
