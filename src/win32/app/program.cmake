# peakwell.exe: a GUI-subsystem program (WIN32: no console window), with its
# manifest and the application icon as resources.
#
# The icon is drawn once for the program and the installer
# (cmake/WindowsIcon.cmake).
set(PEAKWELL_ICON_LINE "1 ICON \"${PEAKWELL_WINDOWS_ICON}\"")
set(icon_sources ${PEAKWELL_WINDOWS_ICON})
set(PEAKWELL_MANIFEST ${CMAKE_CURRENT_SOURCE_DIR}/app/peakwell.exe.manifest)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/app/peakwell.rc.in ${CMAKE_CURRENT_BINARY_DIR}/peakwell.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/peakwell.rc PROPERTIES OBJECT_DEPENDS
  "${PEAKWELL_MANIFEST};${icon_sources}")

enable_language(RC)
add_executable(peakwell WIN32 app/main.cpp ${CMAKE_CURRENT_BINARY_DIR}/peakwell.rc)
target_compile_definitions(peakwell PRIVATE PEAKWELL_VERSION="${PROJECT_VERSION}" PEAKWELL_APP_ID="${PEAKWELL_APP_ID}")
target_link_libraries(peakwell PRIVATE peakwell_win32_app peakwell_core)
# The icon is made by its own target (the installer uses it too).
add_dependencies(peakwell peakwell_windows_icon)
