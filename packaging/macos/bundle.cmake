# The macOS application bundle: its Info.plist and its icon as .icns. Both
# are made wherever the tools exist, so the checks of their contents run
# where the program is tested; only an Apple build puts them into the
# bundle. Included from the packaging folder (its icon commands live there).
set(PEAKWELL_MACOS_MINIMUM "13.0")
set(macos_dir ${CMAKE_CURRENT_BINARY_DIR}/macos)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Info.plist.in ${macos_dir}/Info.plist @ONLY)

# The sizes an .icns file holds, each drawn for itself like the others.
set(icns_sizes 16 32 48 128 256 512)
set(icns_pngs)
foreach(size ${icns_sizes})
  peakwell_icon_png(${size} png)
  list(APPEND icns_pngs ${png})
endforeach()
set(icns ${macos_dir}/peakwell.icns)

if(APPLE)
  # The system's own tool, from an .iconset folder of pictures named by size.
  set(iconset ${macos_dir}/peakwell.iconset)
  set(copies)
  foreach(size ${icns_sizes})
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${PEAKWELL_ICON_DIR}/peakwell-${size}.png
         ${iconset}/icon_${size}x${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${icns}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${iconset}
    ${copies}
    COMMAND iconutil --convert icns --output ${icns} ${iconset}
    DEPENDS ${icns_pngs}
    VERBATIM)
else()
  # Debian's icnsutils elsewhere (the test command installs it).
  find_program(PEAKWELL_PNG2ICNS png2icns)
  if(PEAKWELL_PNG2ICNS)
    add_custom_command(OUTPUT ${icns}
      COMMAND ${PEAKWELL_PNG2ICNS} ${icns} ${icns_pngs}
      DEPENDS ${icns_pngs}
      VERBATIM)
  else()
    message(STATUS "png2icns (icnsutils) not found: the macOS icon is not made")
    set(icns "")
  endif()
endif()
if(icns)
  add_custom_target(peakwell_macos_bundle_files ALL DEPENDS ${icns})
endif()

if(APPLE)
  set_source_files_properties(${icns} TARGET_DIRECTORY peakwell PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  target_sources(peakwell PRIVATE ${icns})
  add_dependencies(peakwell peakwell_macos_bundle_files)
  # The Info.plist above is already filled in; CMake copies it into the bundle.
  set_target_properties(peakwell PROPERTIES MACOSX_BUNDLE TRUE MACOSX_BUNDLE_INFO_PLIST ${macos_dir}/Info.plist)
endif()
