# The tests of the Windows build, run under Wine by CTest (the toolchain's
# emulator). Each test program runs whole, as one CTest test: Wine starts a
# program in about a second, too slow to start one per test case.
#
# Wine keeps a prefix (its C: drive and registry) of its own under the build
# folder, made once by the first test and shared by the rest. The first test
# also starts the prefix's wine server and Wine's own background services for
# the whole run (each program would otherwise wait for them, and services
# started by a test would keep its output open), and the last test stops them.

set(PEAKWELL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(wine_environment "WINEPREFIX=${PEAKWELL_WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")

add_test(NAME windows.wine_prefix
  COMMAND bash -c "{ [ -f '${PEAKWELL_WINE_PREFIX}/system.reg' ] || wineboot -i; } && { wineserver -p >/dev/null 2>&1 </dev/null; true; } && wine cmd.exe /c exit >/dev/null 2>&1 </dev/null")
add_test(NAME windows.wine_server_stop COMMAND wineserver -k)
set_tests_properties(windows.wine_prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${wine_environment}" TIMEOUT 300)
set_tests_properties(windows.wine_server_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${wine_environment}")

# Sources that test what only Linux has, left out of the Windows programs:
set(PEAKWELL_LINUX_ONLY_TESTS
  # the XDG autostart entry and its desktop-entry text
  core/platform/autostart_entry_test.cpp
  # the flags of new Unix descriptors (Winsock's have their own seam), and
  # Unix signals read from a descriptor
  core/platform/descriptor_flags_test.cpp
  core/platform/signal_descriptor_test.cpp
  # the interfaces' broadcast addresses read with getifaddrs()
  core/platform/ipv4_host_text_test.cpp
  # the main loop over pipes and the ordering of descriptor numbers
  core/platform/main_loop_test.cpp
  # the program's own Unix socket, which the Windows build does not have
  core/platform/local_socket_server_test.cpp
  # child processes started with posix_spawn and killed with signals
  core/platform/settings_store_test.cpp
  core/platform/settings_store_writers_test.cpp
  # ports the system hands out, asked in a network namespace of its own (unshare, fork)
  core/web/web_viewer_fallback_port_test.cpp
  # start at login through the file-based items (the XDG entry, the LaunchAgent);
  # the Windows build has its registry's (shell/windows/)
  core/shell/start_at_login_command_test.cpp
)
# Folders that need Linux's services (Avahi, /proc, fork). The dns_sd.h code
# against its fake service runs in the builds that link dns_sd.h (the
# ThreadSanitizer build), where its own folder registers it.
set(PEAKWELL_LINUX_ONLY_TEST_FOLDERS core/mobile_dns_sd integration/dns_sd
  integration/mobile_host integration/osc_listener integration/osc_pipeline)

# Test cases Wine cannot run although Windows can: Wine has no icu.dll, so
# texts are cut between scalars there, not between grapheme clusters.
set(PEAKWELL_NOT_UNDER_WINE OSCPacketCaptureRulesTest.TextsAreCutByWhatAReaderSeesAsOneCharacter
  OSCPacketCaptureRulesTest.ACutNeverFallsInsideACharacter)
list(JOIN PEAKWELL_NOT_UNDER_WINE ":" not_under_wine)

# The build's folders as the test programs see them under Wine: the Linux
# file system is its drive Z:.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY_SAVED ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(PROJECT_SOURCE_DIR_SAVED ${PROJECT_SOURCE_DIR})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY Z:${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(PROJECT_SOURCE_DIR Z:${PROJECT_SOURCE_DIR})
configure_file(support/build_folders.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/support/build_folders.cpp @ONLY)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY_SAVED})
set(PROJECT_SOURCE_DIR ${PROJECT_SOURCE_DIR_SAVED})

add_library(peakwell_test_support STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/support/temporary_folder.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/allocation_count.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/support/build_folders.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/windows/open_descriptors.cpp)
target_include_directories(peakwell_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(peakwell_test_support PUBLIC GTest::gtest GTest::gmock ws2_32)

function(peakwell_add_windows_test_program target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE peakwell_test_support GTest::gtest_main nlohmann_json::nlohmann_json)
  add_test(NAME ${target}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/run_test_program.bash $<TARGET_FILE:${target}>
      --gtest_filter=-${not_under_wine})
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${wine_environment}" TIMEOUT 300)
endfunction()

foreach(kind core integration)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/*)
  foreach(dir ${dirs})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_filename_component(area ${dir} NAME)
    if("${kind}/${area}" IN_LIST PEAKWELL_LINUX_ONLY_TEST_FOLDERS)
      continue()
    endif()
    # Beside the tests of every system, those of Windows' own seams.
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/windows/*.cpp)
    foreach(left_out ${PEAKWELL_LINUX_ONLY_TESTS})
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${left_out})
    endforeach()
    if(NOT sources)
      continue()
    endif()
    set(target ${kind}_${area}_tests)
    peakwell_add_windows_test_program(${target} ${sources})
    if(kind STREQUAL "core")
      target_link_libraries(${target} PRIVATE peakwell_${area})
    else()
      target_link_libraries(${target} PRIVATE peakwell_core)
    endif()
  endforeach()
endforeach()

# Across systems: the Windows programs under Wine with the Linux build's own
# programs (from the release build beside this one, PEAKWELL_LINUX_BIN_DIR to
# name another), over loopback both ways: the stand-in mixer to the intake,
# and a sharing host to the terminal companion.
add_executable(osc-intake-probe ${CMAKE_CURRENT_SOURCE_DIR}/tools/osc_intake_probe/main.cpp)
target_link_libraries(osc-intake-probe PRIVATE peakwell_osc)
add_executable(peakwell_dns_sd_test_host ${CMAKE_CURRENT_SOURCE_DIR}/integration/dns_sd/test_host.cpp)
target_link_libraries(peakwell_dns_sd_test_host PRIVATE peakwell_mobile peakwell_web)
set(PEAKWELL_LINUX_BIN_DIR ${PROJECT_SOURCE_DIR}/build/release/bin CACHE PATH "The Linux build's programs")
add_test(NAME windows.wine_and_linux COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_and_linux_test.sh)
set_tests_properties(windows.wine_and_linux PROPERTIES
  FIXTURES_REQUIRED wine TIMEOUT 300
  ENVIRONMENT "${wine_environment};PEAKWELL_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY};PEAKWELL_LINUX_BIN_DIR=${PEAKWELL_LINUX_BIN_DIR}")

# The installer and its uninstaller under Wine, silently, with the portable
# zip beside them: the build's own (dist/), and while the build has no
# application, one made the same way around a stand-in peakwell.exe, so the
# Start-menu entry is made and taken away too.
set(installer_folders ${CMAKE_BINARY_DIR}/dist)
if(NOT TARGET peakwell)
  add_executable(peakwell_stand_in WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer/stand_in_program.cpp)
  set_target_properties(peakwell_stand_in PROPERTIES OUTPUT_NAME peakwell
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/stand_in)
  peakwell_windows_installer(TARGET windows-installer-with-stand-in
    DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/installer_with_stand_in
    PROGRAM peakwell_stand_in TOOLS peakwell-sim peakwell-peer)
  list(APPEND installer_folders ${CMAKE_CURRENT_BINARY_DIR}/installer_with_stand_in)
endif()
add_test(NAME windows.installer
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer/installer_test.sh ${PROJECT_VERSION} ${installer_folders})
set_tests_properties(windows.installer PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 ENVIRONMENT "${wine_environment}")

# The connection window for real, under Wine on a display of its own (Xvfb):
# opened by a small host program over a settings file in the test's folder,
# driven with xdotool (a new port typed, Return, Escape), and photographed
# in two languages.
add_executable(peakwell_connection_window_host
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/settings_window/connection_window_host.cpp)
target_link_libraries(peakwell_connection_window_host PRIVATE peakwell_win32_settings)
add_test(NAME windows.connection_window
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/settings_window/connection_window_test.sh
    $<TARGET_FILE:peakwell_connection_window_host>)
set_tests_properties(windows.connection_window PROPERTIES TIMEOUT 300
  ENVIRONMENT "${wine_environment};PEAKWELL_WINDOW_TEST_PREFIX=${CMAKE_BINARY_DIR}/wine-prefix-connection-window;PEAKWELL_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")

# The Win32 front end, a test program per folder: tests/windows/win32/<folder>
# -> win32_<folder>_tests, linked with that folder's library.
file(GLOB win32_test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/win32/*)
foreach(dir ${win32_test_dirs})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT IS_DIRECTORY ${dir} OR NOT sources)
    continue()
  endif()
  get_filename_component(area ${dir} NAME)
  peakwell_add_windows_test_program(win32_${area}_tests ${sources})
  target_link_libraries(win32_${area}_tests PRIVATE peakwell_win32_${area})
endforeach()

# The program itself under Wine, on an X display of its own, with the
# stand-in mixer streaming to it over loopback.
if(TARGET peakwell)
  add_executable(win32_program_tests ${CMAKE_CURRENT_SOURCE_DIR}/windows/program/meter_window_program_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/windows/program/running_program.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/windows/program/single_instance_test.cpp)
  target_link_libraries(win32_program_tests PRIVATE peakwell_test_support GTest::gtest_main peakwell_win32_app
    peakwell_core iphlpapi)
  add_dependencies(win32_program_tests peakwell peakwell-sim)
  set(sharing_suite SharingFromTheTrayMenu.*)
  add_test(NAME win32_program_tests COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/program/on_own_display.sh
    bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/run_test_program.bash $<TARGET_FILE:win32_program_tests> --gtest_filter=-${sharing_suite})
  set_tests_properties(win32_program_tests PROPERTIES TIMEOUT 300
    ENVIRONMENT "${wine_environment};PEAKWELL_DESKTOP_PREFIX=${CMAKE_BINARY_DIR}/wine-prefix-desktop")
  # Sharing announces itself (DNS-SD): its suite runs in a network namespace
  # with loopback alone, with a Wine prefix and so a wine server of its own
  # started in there (the server makes the program's sockets).
  add_test(NAME win32_program_sharing COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/program/on_loopback_only.sh
    bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/program/on_own_display.sh
    bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/run_test_program.bash $<TARGET_FILE:win32_program_tests> --gtest_filter=${sharing_suite})
  set_tests_properties(win32_program_sharing PROPERTIES TIMEOUT 300
    ENVIRONMENT "${wine_environment};PEAKWELL_DESKTOP_PREFIX=${CMAKE_BINARY_DIR}/wine-prefix-sharing")
  # Its subsystem, manifest and icon, read from the file.
  add_test(NAME win32_program_resources COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/program/resources_test.sh
    $<TARGET_FILE:peakwell>)
endif()

# The notification-area icon and the menus for real: Wine on Xvfb with an
# XEmbed tray (trayer), read back from the screen and driven with xdotool.
if(TARGET peakwell_win32_tray)
  add_executable(tray_test_host ${CMAKE_CURRENT_SOURCE_DIR}/windows/tray/tray_test_host.cpp)
  target_link_options(tray_test_host PRIVATE -municode)
  target_link_libraries(tray_test_host PRIVATE peakwell_win32_tray peakwell_win32_menus)
  add_test(NAME windows.tray COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/windows/tray/tray_test.py
    --host $<TARGET_FILE:tray_test_host> --prefix ${CMAKE_BINARY_DIR}/wine-prefix-tray)
  set_tests_properties(windows.tray PROPERTIES TIMEOUT 300 ENVIRONMENT "WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
endif()
