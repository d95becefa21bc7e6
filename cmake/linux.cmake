# The libraries of the Linux build, from the system. The libraries that both platforms' builds
# have get the same target names in each (ambrook::NAME; cmake/windows-libs.cmake for Windows).
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
# fmt is used header-only, as in the Windows build.
add_library(ambrook_fmt INTERFACE)
target_compile_definitions(ambrook_fmt INTERFACE FMT_HEADER_ONLY)
find_path(FMT_INCLUDE_DIR fmt/format.h REQUIRED)
target_include_directories(ambrook_fmt SYSTEM INTERFACE ${FMT_INCLUDE_DIR})

foreach(entry curl:libcurl archive:libarchive pcre2:libpcre2-8 brotlidec:libbrotlidec
              brotlienc:libbrotlienc zstd:libzstd httplib:cpp-httplib)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 name)
  list(GET entry 1 module)
  pkg_check_modules(AMBROOK_${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  add_library(ambrook::${name} ALIAS PkgConfig::AMBROOK_${name})
endforeach()
find_package(ZLIB REQUIRED GLOBAL)
add_library(ambrook::zlib ALIAS ZLIB::ZLIB)
find_package(BZip2 REQUIRED GLOBAL)
add_library(ambrook::bzip2 ALIAS BZip2::BZip2)
# SHA-256 for the page-file generator and its tests.
find_package(OpenSSL REQUIRED COMPONENTS Crypto GLOBAL)

# Linux only: the web view and the desktop's opener.
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
