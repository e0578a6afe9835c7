# The Windows installer and the portable zip of the same files, made from
# the build's programs:
#
#   peakwell_windows_installer(TARGET name DESTINATION folder
#                              [PROGRAM target] TOOLS target...)
#
# writes into `folder`:
#   Peakwell-<version>-setup.exe     the installer (packaging/windows/peakwell.nsi)
#   Peakwell-<version>-portable.zip  the same files in a folder "Peakwell"
#   Peakwell-<version>-files.txt     their names, one a line
# PROGRAM is the application (its Start-menu entry points at it); TOOLS go
# beside it. The application icon comes from PEAKWELL_WINDOWS_ICON (target
# peakwell_windows_icon), drawn once for every installer the build makes.

find_program(PEAKWELL_MAKENSIS makensis REQUIRED)

function(peakwell_windows_installer)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;DESTINATION;PROGRAM" "TOOLS")
  set(base Peakwell-${PROJECT_VERSION})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET})
  set(stage ${work}/Peakwell)
  set(installer ${arg_DESTINATION}/${base}-setup.exe)
  set(zip ${arg_DESTINATION}/${base}-portable.zip)
  set(list_file ${arg_DESTINATION}/${base}-files.txt)
  set(files_nsh ${work}/files.nsh)

  # Every file by its path in the build and its name in the installation;
  # the licence is named the way Windows users open it.
  set(sources)
  set(names)
  foreach(program ${arg_PROGRAM} ${arg_TOOLS})
    list(APPEND sources $<TARGET_FILE:${program}>)
    list(APPEND names $<TARGET_FILE_NAME:${program}>)
  endforeach()
  list(APPEND sources ${PROJECT_SOURCE_DIR}/LICENSE)
  list(APPEND names LICENSE.txt)

  # makensis reads the files from the stage, where each has its final name,
  # so the installer, the uninstaller and the zip name the same files.
  set(install_lines)
  set(remove_lines)
  set(copy_commands)
  foreach(source name IN ZIP_LISTS sources names)
    string(APPEND install_lines "  File \"${stage}/${name}\"\n")
    string(APPEND remove_lines "  Delete \"$INSTDIR\\${name}\"\n")
    list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy ${source} ${stage}/${name})
  endforeach()
  file(GENERATE OUTPUT ${files_nsh} CONTENT
"!macro PEAKWELL_INSTALL_FILES
${install_lines}!macroend
!macro PEAKWELL_REMOVE_FILES
${remove_lines}!macroend
")
  list(JOIN names "\n" name_lines)
  file(GENERATE OUTPUT ${list_file} CONTENT "${name_lines}\n")

  set(program_define)
  if(arg_PROGRAM)
    set(program_define -DPEAKWELL_PROGRAM=$<TARGET_FILE_NAME:${arg_PROGRAM}>)
  endif()
  set(nsi ${PROJECT_SOURCE_DIR}/packaging/windows/peakwell.nsi)
  add_custom_command(
    OUTPUT ${installer} ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage} ${arg_DESTINATION}
    ${copy_commands}
    COMMAND ${PEAKWELL_MAKENSIS} -V2 -DPEAKWELL_VERSION=${PROJECT_VERSION} -DPEAKWELL_FILES=${files_nsh}
            -DPEAKWELL_ICON=${PEAKWELL_WINDOWS_ICON} -DPEAKWELL_OUTFILE=${installer} ${program_define} ${nsi}
    # Dated by the release, not the build: the same sources give the same zip.
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip --mtime=${PEAKWELL_RELEASE_DATE} -- Peakwell
    WORKING_DIRECTORY ${work}
    DEPENDS ${sources} ${files_nsh} ${nsi} ${PEAKWELL_WINDOWS_ICON} peakwell_windows_icon
    COMMENT "Making ${base}-setup.exe and ${base}-portable.zip"
    VERBATIM)
  add_custom_target(${arg_TARGET} ALL DEPENDS ${installer} ${zip})
endfunction()
