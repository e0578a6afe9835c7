# The application icon for Windows, the one peakwell.exe carries and the
# installer shows: peakwell-icon draws each size from the core's geometry
# (run under Wine, in the build's own Wine prefix, the one its tests use); rsvg-convert renders
# each at exactly that size and icotool packs them into one .ico, the
# largest kept as PNG the way Windows reads 256-pixel icons.
find_program(PEAKWELL_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(PEAKWELL_ICOTOOL icotool REQUIRED)
set(icon_sizes 16 20 24 32 40 48 64 256)
set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icon)
set(PEAKWELL_WINDOWS_ICON ${icon_dir}/peakwell.ico CACHE INTERNAL "The application icon for Windows")
set(wine_environment WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
set(draw_commands)
set(small_pngs)
foreach(size ${icon_sizes})
  list(APPEND draw_commands
    COMMAND ${CMAKE_COMMAND} -E env ${wine_environment} wine $<TARGET_FILE:peakwell-icon> ${size} peakwell-${size}.svg
    COMMAND ${PEAKWELL_RSVG_CONVERT} --width=${size} --height=${size} --format=png
            --output=peakwell-${size}.png peakwell-${size}.svg)
  if(NOT size EQUAL 256)
    list(APPEND small_pngs peakwell-${size}.png)
  endif()
endforeach()
add_custom_command(
  OUTPUT ${PEAKWELL_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
  ${draw_commands}
  COMMAND ${PEAKWELL_ICOTOOL} --create --output=peakwell.ico ${small_pngs} --raw=peakwell-256.png
  WORKING_DIRECTORY ${icon_dir}
  DEPENDS peakwell-icon
  COMMENT "Drawing the application icon for Windows"
  VERBATIM)
add_custom_target(peakwell_windows_icon DEPENDS ${PEAKWELL_WINDOWS_ICON})

