# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, which gives std::thread and std::mutex). Programs link statically, so
# they run without the compiler's runtime DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

# Libraries built for Windows from Debian's sources (scripts/windows-deps)
# sit under this prefix; the system's own Linux libraries are never looked at.
set(PEAKWELL_WINDOWS_DEPS "$ENV{HOME}/.cache/peakwell/windows" CACHE PATH "Windows libraries built from Debian's sources")
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${PEAKWELL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 is the oldest system the programs run on (WSAPoll, the
# known-folder and file-replacement calls).
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

# Winsock's select() sets hold 64 sockets unless told otherwise, fewer than
# the page's server keeps open at its limits (the viewers, the waiting
# requests, its listening socket and wake-up). Both this build and
# libmicrohttpd's (scripts/windows-deps reads the number from here) use the
# size Linux has, so the server's sets and ours are the same size.
set(PEAKWELL_WINDOWS_FD_SETSIZE 1024)
add_compile_definitions(FD_SETSIZE=${PEAKWELL_WINDOWS_FD_SETSIZE})
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
