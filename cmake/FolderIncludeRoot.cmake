# Gives a folder library an include root of its own that shows only its
# folder: <binary dir>/<layer>_include/<folder>/<layer>/<folder>, a link to
# the source folder. A library linking it sees `#include "<layer>/<folder>/…"`
# and nothing else of the tree, so an undeclared folder does not compile.
function(peakwell_folder_include_root target layer folder)
  set(root ${CMAKE_CURRENT_BINARY_DIR}/${layer}_include/${folder})
  file(MAKE_DIRECTORY ${root}/${layer})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${root}/${layer}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
