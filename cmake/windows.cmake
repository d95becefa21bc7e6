# The libraries of the Windows build. The header-only ones come from the build machine, and only
# their own folders are put on the include path (through links), so that no host system header
# can stand in for MinGW's. The others are the static libraries that scripts/windows-libs.sh
# builds from Debian's sources; without -DAMBROOK_WINDOWS_LIBS the folder it prints is taken.
find_path(AMBROOK_JSON_INCLUDE nlohmann/json.hpp NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(AMBROOK_FMT_INCLUDE fmt/format.h NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(header_only ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${header_only})
file(CREATE_LINK ${AMBROOK_JSON_INCLUDE}/nlohmann ${header_only}/nlohmann SYMBOLIC)
file(CREATE_LINK ${AMBROOK_FMT_INCLUDE}/fmt ${header_only}/fmt SYMBOLIC)

add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${header_only})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
add_library(ambrook_fmt INTERFACE)
target_compile_definitions(ambrook_fmt INTERFACE FMT_HEADER_ONLY)
target_include_directories(ambrook_fmt SYSTEM INTERFACE ${header_only})

# Wide-character Windows API, Windows 10 declarations, no min/max macros, everywhere.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)

if(NOT AMBROOK_WINDOWS_LIBS)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-libs.sh --prefix
                  OUTPUT_VARIABLE default_prefix OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(AMBROOK_WINDOWS_LIBS ${default_prefix} CACHE PATH "Prefix of the Windows libraries (scripts/windows-libs.sh)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/windows-libs.cmake)
