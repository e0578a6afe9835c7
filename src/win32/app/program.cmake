# peakwell.exe: a GUI-subsystem program (WIN32: no console window), with its
# manifest and the application icon as resources.
#
# The icon is drawn by the Linux build's peakwell-icon (the release build
# beside this one, or PEAKWELL_ICON_TOOL) at the sizes Windows asks for, and
# joined into one .ico with icotool; without the tool the program is built
# without an icon and says so here.
find_program(PEAKWELL_ICON_TOOL peakwell-icon HINTS ${PROJECT_SOURCE_DIR}/build/release/bin NO_CMAKE_FIND_ROOT_PATH)
find_program(PEAKWELL_ICOTOOL icotool)
find_program(PEAKWELL_RSVG_CONVERT rsvg-convert)
set(PEAKWELL_ICON_LINE "")
set(icon_sources)
if(PEAKWELL_ICON_TOOL AND PEAKWELL_ICOTOOL AND PEAKWELL_RSVG_CONVERT)
  set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
  set(pngs)
  foreach(size 16 20 24 32 40 48 64 256)
    add_custom_command(
      OUTPUT ${icon_dir}/peakwell-${size}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
      COMMAND ${PEAKWELL_ICON_TOOL} ${size} ${icon_dir}/peakwell-${size}.svg
      COMMAND ${PEAKWELL_RSVG_CONVERT} --width=${size} --height=${size} --format=png
              --output=${icon_dir}/peakwell-${size}.png ${icon_dir}/peakwell-${size}.svg
      COMMENT "Drawing the application icon at ${size} pixels"
      VERBATIM)
    list(APPEND pngs ${icon_dir}/peakwell-${size}.png)
  endforeach()
  set(ico ${icon_dir}/peakwell.ico)
  add_custom_command(OUTPUT ${ico} COMMAND ${PEAKWELL_ICOTOOL} --create --output=${ico} ${pngs} DEPENDS ${pngs}
    COMMENT "Joining the application icon's sizes into peakwell.ico" VERBATIM)
  set(PEAKWELL_ICON_LINE "1 ICON \"${ico}\"")
  set(icon_sources ${ico})
  set_property(GLOBAL PROPERTY PEAKWELL_PROGRAM_ICON ${ico})
else()
  message(STATUS "peakwell.exe without its icon: needs the Linux build's peakwell-icon, rsvg-convert and icotool")
endif()
set(PEAKWELL_MANIFEST ${CMAKE_CURRENT_SOURCE_DIR}/app/peakwell.exe.manifest)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/app/peakwell.rc.in ${CMAKE_CURRENT_BINARY_DIR}/peakwell.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/peakwell.rc PROPERTIES OBJECT_DEPENDS
  "${PEAKWELL_MANIFEST};${icon_sources}")

enable_language(RC)
add_executable(peakwell WIN32 app/main.cpp ${CMAKE_CURRENT_BINARY_DIR}/peakwell.rc)
target_compile_definitions(peakwell PRIVATE PEAKWELL_VERSION="${PROJECT_VERSION}" PEAKWELL_APP_ID="${PEAKWELL_APP_ID}")
target_link_libraries(peakwell PRIVATE peakwell_win32_app peakwell_core)
