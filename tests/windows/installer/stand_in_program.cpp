// A program named peakwell.exe for the installer's tests while the build has
// no application of its own: the installer then has a Start-menu entry to
// make and an uninstaller to take it away again. It does nothing.
#include <windows.h>

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) { return 0; }
