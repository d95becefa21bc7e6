# The libraries of the Linux build, from the system.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
# fmt is used header-only, as in the Windows build.
add_library(ambrook_fmt INTERFACE)
target_compile_definitions(ambrook_fmt INTERFACE FMT_HEADER_ONLY)
find_path(FMT_INCLUDE_DIR fmt/format.h REQUIRED)
target_include_directories(ambrook_fmt SYSTEM INTERFACE ${FMT_INCLUDE_DIR})
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(BROTLI_DECODER REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
