# Imported targets for the static Windows libraries that scripts/windows-libs.sh builds. Include
# it in a MinGW configure with -DAMBROOK_WINDOWS_LIBS=PREFIX, PREFIX being what the script
# prints:
#   ambrook::zlib ambrook::bzip2 ambrook::zstd   compression libraries
#   ambrook::archive                             libarchive (LIBARCHIVE_STATIC)
#   ambrook::curl                                libcurl on Schannel (CURL_STATICLIB)
#   ambrook::pcre2                               PCRE2, 8-bit (PCRE2_STATIC)
#   ambrook::brotlicommon ambrook::brotlidec ambrook::brotlienc
#   ambrook::httplib                             the one-file cpp-httplib, for test servers
# Each carries the prefix's include folder and the Windows system libraries it needs.
include_guard(GLOBAL)

set(AMBROOK_WINDOWS_LIBS "" CACHE PATH "Prefix of the Windows libraries (scripts/windows-libs.sh)")
if(NOT AMBROOK_WINDOWS_LIBS)
  message(FATAL_ERROR "Set AMBROOK_WINDOWS_LIBS to the folder that scripts/windows-libs.sh prints")
endif()
if(NOT EXISTS ${AMBROOK_WINDOWS_LIBS}/sources.txt)
  message(FATAL_ERROR "${AMBROOK_WINDOWS_LIBS} holds no libraries: run scripts/windows-libs.sh")
endif()

# ambrook_windows_lib(NAME FILE [DEFINES ...] [LINKS ...])
function(ambrook_windows_lib name file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEFINES;LINKS")
  add_library(ambrook::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(
    ambrook::${name}
    PROPERTIES IMPORTED_LOCATION ${AMBROOK_WINDOWS_LIBS}/lib/${file}
               INTERFACE_INCLUDE_DIRECTORIES ${AMBROOK_WINDOWS_LIBS}/include
               INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}"
               INTERFACE_LINK_LIBRARIES "${arg_LINKS}")
endfunction()

ambrook_windows_lib(zlib libz.a)
ambrook_windows_lib(bzip2 libbz2.a)
ambrook_windows_lib(zstd libzstd.a)
ambrook_windows_lib(archive libarchive.a DEFINES LIBARCHIVE_STATIC
                    LINKS ambrook::zlib ambrook::bzip2 ambrook::zstd bcrypt)
ambrook_windows_lib(curl libcurl.a DEFINES CURL_STATICLIB
                    LINKS ambrook::zlib bcrypt crypt32 secur32 ws2_32 wldap32 advapi32 normaliz)
ambrook_windows_lib(pcre2 libpcre2-8.a DEFINES PCRE2_STATIC)
ambrook_windows_lib(brotlicommon libbrotlicommon.a)
ambrook_windows_lib(brotlidec libbrotlidec.a LINKS ambrook::brotlicommon)
ambrook_windows_lib(brotlienc libbrotlienc.a LINKS ambrook::brotlicommon)

add_library(ambrook::httplib INTERFACE IMPORTED GLOBAL)
set_target_properties(ambrook::httplib PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES ${AMBROOK_WINDOWS_LIBS}/include
                      INTERFACE_LINK_LIBRARIES ws2_32)
