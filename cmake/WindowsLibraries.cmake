# The third-party libraries of the Windows build, as the same imported targets
# the Linux build gets from pkg-config, so the subsystems name them alike.

# libmicrohttpd, static, from scripts/windows-deps.
find_path(MICROHTTPD_INCLUDE_DIR microhttpd.h REQUIRED)
find_library(MICROHTTPD_LIBRARY NAMES libmicrohttpd.a microhttpd REQUIRED)
add_library(PkgConfig::MICROHTTPD INTERFACE IMPORTED)
target_include_directories(PkgConfig::MICROHTTPD INTERFACE ${MICROHTTPD_INCLUDE_DIR})
target_link_libraries(PkgConfig::MICROHTTPD INTERFACE ${MICROHTTPD_LIBRARY} ws2_32)

# nlohmann/json is header-only: Debian's headers serve every target. They are
# reached through a folder that holds them alone, since /usr/include itself
# would put Linux's C library headers before the cross-compiler's.
find_file(NLOHMANN_JSON_HEADER nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
get_filename_component(nlohmann_folder ${NLOHMANN_JSON_HEADER} DIRECTORY)
set(nlohmann_root ${CMAKE_BINARY_DIR}/third_party_include)
file(MAKE_DIRECTORY ${nlohmann_root})
file(CREATE_LINK ${nlohmann_folder} ${nlohmann_root}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${nlohmann_root})
