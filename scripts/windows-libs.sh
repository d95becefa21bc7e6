#!/usr/bin/env bash
# Builds the static libraries of the Windows build for x86_64-w64-mingw32 from Debian's source
# packages, once, into a cache folder outside the checkout, and prints that folder (the prefix,
# with include/ and lib/) on standard output; everything else goes to standard error.
#   scripts/windows-libs.sh                  build unless built, then print the prefix
#   scripts/windows-libs.sh --prefix         print the prefix only
#   scripts/windows-libs.sh --write-checks   configure without the stored configure-check
#                                            results and store them anew (for a new pin)
# The prefix is ${XDG_CACHE_HOME:-$HOME/.cache}/ambrook/windows-libs/KEY, KEY a hash of
# windows-libs.pins, this script, the stored check results, the toolchain file, the compiler's
# version and zlib's package version. It is moved into place only when every library is built.
# Give it to the Windows configure as -DAMBROOK_WINDOWS_LIBS=PREFIX (cmake/windows-libs.cmake).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pins=$root/scripts/windows-libs.pins
checks=$root/scripts/windows-libs-checks
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
cc=$triple-gcc-posix
sysroot=/usr/$triple

mode=build
case "${1:-}" in
  "") ;;
  --prefix) mode=prefix ;;
  --write-checks) mode=write-checks ;;
  *) echo "usage: $0 [--prefix | --write-checks]" >&2; exit 2 ;;
esac

say() { echo "windows-libs: $*" >&2; }
die() { say "$*"; exit 1; }

# shellcheck source=windows-libs.pins
. "$pins"

for tool in "$cc" "$triple-ar" cmake ninja apt-get dpkg-source flock sha256sum; do
  command -v "$tool" >/dev/null || die "$tool is missing: run scripts/setup.sh"
done
[ -f "$sysroot/lib/libz.a" ] || die "$sysroot/lib/libz.a is missing: run scripts/setup.sh"

key=$(
  {
    cat "$pins" "$root/scripts/windows-libs.sh" "$toolchain" "$checks"/*.cmake
    "$cc" -dumpfullversion
    dpkg-query -W -f='${Version}\n' libz-mingw-w64-dev
  } | sha256sum | cut -c1-16
)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ambrook/windows-libs
prefix=$cache/$key

if [ "$mode" = prefix ]; then
  echo "$prefix"
  exit 0
fi
if [ "$mode" = build ] && [ -d "$prefix" ]; then
  say "reusing $prefix"
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# One build at a time per cache; a second run waits and then finds the first one's result.
exec 9>"$cache/.lock"
flock 9
if [ "$mode" = build ] && [ -d "$prefix" ]; then
  say "reusing $prefix (built meanwhile)"
  echo "$prefix"
  exit 0
fi

# Work folders left by a run that was killed; none is in use while the lock is held.
rm -rf "$cache"/.work.*
work=$(mktemp -d "$cache/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
stage=$work/prefix
mkdir -p "$work/src" "$work/build" "$stage/include" "$stage/lib"
# At most 4 compilers at once: the machine may be shared.
parallel=$(nproc)
((parallel > 4)) && parallel=4
started=$(date +%s)

now() { date +%s%N; }
elapsed() { # since a now() value, in seconds with one decimal
  local tenths=$((($(now) - $1) / 100000000))
  echo "$((tenths / 10)).$((tenths % 10)) s"
}

# The log of a failed step, then exit.
fail_with_log() {
  say "$1 failed; the end of its log:"
  tail -n 40 "$2" >&2
  exit 1
}

# --- Sources --------------------------------------------------------------------------------

# deb-src entries for the Debian suites of the machine's own apt sources (same mirrors, same
# keys), in an apt configuration of this run's own: the system's apt state stays untouched.
write_apt_config() {
  local apt=$1 codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || die "no VERSION_CODENAME in /etc/os-release"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  local wanted=" $codename $codename-updates $codename-security "

  # One-line entries: "deb [options] URI SUITE COMPONENT...".
  local list
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    awk -v wanted="$wanted" '
      $1 == "deb" {
        i = 2
        if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
        if (index(wanted, " " $(i + 1) " ")) { $1 = "deb-src"; print }
      }' "$list"
  done >"$apt/sources.list"

  # deb822 entries: each stanza of Types deb, with only the wanted suites.
  local stanzas
  for stanzas in /etc/apt/sources.list.d/*.sources; do
    [ -f "$stanzas" ] || continue
    awk -v wanted="$wanted" '
      function flush(   i, n, suites, kept) {
        if (types ~ /(^| )deb( |$)/ && enabled !~ /^[Nn]o$/) {
          n = split(suite_list, suites, " ")
          kept = ""
          for (i = 1; i <= n; i++)
            if (index(wanted, " " suites[i] " ")) kept = kept " " suites[i]
          if (kept != "") printf "Types: deb-src\nSuites:%s\n%s\n", kept, body
        }
        types = ""; enabled = ""; suite_list = ""; body = ""
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^Types:/ { types = substr($0, 7); next }
      /^Suites:/ { suite_list = substr($0, 8); next }
      /^Enabled:/ { enabled = $2; next }
      { body = body $0 "\n" }
      END { flush() }' "$stanzas"
  done >"$apt/sources.list.d/debian-sources.sources"

  [ -s "$apt/sources.list" ] || [ -s "$apt/sources.list.d/debian-sources.sources" ] ||
    die "the apt sources name no Debian $codename suite"
  cat >"$apt/apt.conf" <<EOF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
EOF
}

fetch_sources() {
  local apt=$work/apt t
  t=$(now)
  write_apt_config "$apt"
  say "fetching the source index of the machine's Debian mirrors"
  APT_CONFIG=$apt/apt.conf apt-get -q update >"$work/apt.log" 2>&1 ||
    fail_with_log "apt-get update" "$work/apt.log"
  say "fetching ${sources[*]}"
  if ! (cd "$work/src" && APT_CONFIG=$apt/apt.conf apt-get -q source --only-source "${sources[@]}") \
    >>"$work/apt.log" 2>&1; then
    local pin
    for pin in "${sources[@]}"; do
      say "the mirror has ${pin%%=*}: $(APT_CONFIG=$apt/apt.conf apt-cache showsrc --only-source \
        "${pin%%=*}" 2>/dev/null | sed -n 's/^Version: //p' | tr '\n' ' ')"
    done
    fail_with_log "fetching the pinned sources (a pin the mirror no longer has is updated in $pins)" \
      "$work/apt.log"
  fi
  say "sources ready in $(elapsed "$t")"
}

# The unpacked source folder of a package: NAME-UPSTREAM_VERSION.
source_dir() {
  local pin
  for pin in "${sources[@]}"; do
    if [ "${pin%%=*}" = "$1" ]; then
      local version=${pin#*=}
      version=${version#*:}
      echo "$work/src/$1-${version%-*}"
      return
    fi
  done
  die "no pin for $1"
}

version_of() {
  local pin
  for pin in "${sources[@]}"; do [ "${pin%%=*}" = "$1" ] && echo "${pin#*=}"; done
}

# --- Building -------------------------------------------------------------------------------

# configure NAME SOURCE_FOLDER OPTION...: a Ninja build folder for the MinGW toolchain. The stored
# results of its configure checks, when there are any, are loaded first.
configure() {
  local name=$1 source=$2
  shift 2
  local seed=()
  if [ -f "$checks/$name.cmake" ] && [ "$mode" = build ]; then
    seed=(-C "$checks/$name.cmake")
  fi
  cmake "${seed[@]}" -S "$source" -B "$work/build/$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$cflags" "$@" \
    >"$work/build/$name.log" 2>&1 || fail_with_log "configuring $name" "$work/build/$name.log"
  if [ "$mode" = write-checks ] && [ -f "$checks/$name.cmake" ]; then
    write_checks "$name"
  fi
}

compile() { # NAME TARGET...
  cmake --build "$work/build/$1" -j "$parallel" --target "${@:2}" >>"$work/build/$1.log" 2>&1 ||
    fail_with_log "building $1" "$work/build/$1.log"
}

# Stores the results of a configure's checks (the HAVE_*, SIZEOF_* and like entries of its cache)
# so that a later configure finds them and runs no check. Results tied to a library path are
# left out: those few checks run every time.
write_checks() {
  local name=$1 file=$checks/$1.cmake
  {
    sed '/^#/!Q' "$file"
    grep -E '^[A-Za-z0-9_]+:INTERNAL=' "$work/build/$name/CMakeCache.txt" |
      grep -vE '^(CMAKE_|FIND_PACKAGE_|_)|-(ADVANCED|STRINGS):|_WITH_LIB:' |
      grep -vE "$(checks_with_lib "$name")" |
      sed -E 's/^([^:]+):INTERNAL=(.*)$/\1=\2/' | apply_check_fixes "$name" |
      sed -E 's/^([^=]+)=(.*)$/set(\1 "\2" CACHE INTERNAL "")/' | sort
  } >"$file.new"
  mv "$file.new" "$file"
  say "stored the configure checks of $name in ${file#"$root"/}"
}

# NAME=VALUE lines with the corrections of the pins' NAME_check_fixes put in.
apply_check_fixes() {
  local -n fixes=$1_check_fixes
  local script=() fix
  for fix in ${fixes[@]+"${fixes[@]}"}; do script+=(-e "s/^${fix%%=*}=.*/$fix/"); done
  if [ ${#script[@]} -gt 0 ]; then sed "${script[@]}"; else cat; fi
}

# The checks whose result is tied to a library path (their *_WITH_LIB twins).
checks_with_lib() {
  local names
  names=$(sed -nE 's/^([A-Za-z0-9_]+)_WITH_LIB:INTERNAL=.*/\1/p' \
    "$work/build/$1/CMakeCache.txt" | paste -sd '|')
  echo "^(${names:-NONE}):"
}

build_bzip2() { # no build system for MinGW: its library's C files, archived
  local source out
  source=$(source_dir bzip2)
  out=$work/build/bzip2
  mkdir -p "$out"
  local files=(blocksort huffman crctable randtable compress decompress bzlib)
  # shellcheck disable=SC2086
  printf '%s\n' "${files[@]}" |
    xargs -P "$parallel" -I{} "$cc" $cflags -c "$source/{}.c" -o "$out/{}.o" >"$out.log" 2>&1 ||
    fail_with_log "building bzip2" "$out.log"
  local objects=("${files[@]/#/$out/}")
  "$triple-ar" rcs "$stage/lib/libbz2.a" "${objects[@]/%/.o}"
  cp "$source/bzlib.h" "$stage/include/"
}

build_zstd() {
  local source
  source=$(source_dir libzstd)
  configure zstd "$source/build/cmake" "${zstd_options[@]}"
  compile zstd libzstd_static
  cp "$work/build/zstd/lib/libzstd.a" "$stage/lib/"
  cp "$source/lib/zstd.h" "$source/lib/zstd_errors.h" "$source/lib/zdict.h" "$stage/include/"
}

build_libarchive() {
  local source zlib=$sysroot/lib/libz.a
  source=$(source_dir libarchive)
  configure libarchive "$source" "${libarchive_options[@]}" \
    -DZLIB_LIBRARY="$zlib" -DZLIB_INCLUDE_DIR="$sysroot/include" -DZLIB_WINAPI_WITH_LIB="$zlib" \
    -DBZIP2_LIBRARIES="$stage/lib/libbz2.a" -DBZIP2_INCLUDE_DIR="$stage/include" \
    -DZSTD_LIBRARY="$stage/lib/libzstd.a" -DZSTD_INCLUDE_DIR="$stage/include"
  compile libarchive archive_static
  cp "$work/build/libarchive/libarchive/libarchive_static.a" "$stage/lib/libarchive.a"
  cp "$source/libarchive/archive.h" "$source/libarchive/archive_entry.h" "$stage/include/"
}

build_curl() {
  local source
  source=$(source_dir curl)
  configure curl "$source" "${curl_options[@]}" \
    -DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include"
  compile curl libcurl
  cp "$work/build/curl/lib/libcurl.a" "$stage/lib/"
  mkdir -p "$stage/include/curl"
  cp "$source"/include/curl/*.h "$stage/include/curl/"
}

build_pcre2() {
  local source
  source=$(source_dir pcre2)
  configure pcre2 "$source" "${pcre2_options[@]}"
  compile pcre2 pcre2-8-static
  cp "$work/build/pcre2/libpcre2-8.a" "$stage/lib/"
  cp "$work/build/pcre2/pcre2.h" "$stage/include/"
}

build_brotli() {
  local source part
  source=$(source_dir brotli)
  configure brotli "$source" "${brotli_options[@]}"
  compile brotli brotlicommon-static brotlidec-static brotlienc-static
  for part in common dec enc; do
    cp "$work/build/brotli/libbrotli$part-static.a" "$stage/lib/libbrotli$part.a"
  done
  mkdir -p "$stage/include/brotli"
  cp "$source"/c/include/brotli/*.h "$stage/include/brotli/"
}

# zlib as Debian builds it for MinGW, so that the prefix holds every library.
copy_zlib() {
  cp "$sysroot/lib/libz.a" "$stage/lib/"
  cp "$sysroot/include/zlib.h" "$sysroot/include/zconf.h" "$stage/include/"
}

# The one-file form of cpp-httplib (Debian's binary package has the split one).
copy_httplib() {
  cp "$(source_dir cpp-httplib)/httplib.h" "$stage/include/"
}

step() { # LABEL FUNCTION
  local t
  t=$(now)
  say "$1: building"
  "$2"
  say "$1: done in $(elapsed "$t")"
}

say "building into $prefix ($parallel jobs)"
fetch_sources
step "zlib $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev) (Debian's MinGW build)" copy_zlib
step "bzip2 $(version_of bzip2)" build_bzip2
step "zstd $(version_of libzstd)" build_zstd
step "libarchive $(version_of libarchive)" build_libarchive
step "curl $(version_of curl)" build_curl
step "pcre2 $(version_of pcre2)" build_pcre2
step "brotli $(version_of brotli)" build_brotli
step "httplib.h $(version_of cpp-httplib)" copy_httplib

if [ "$mode" = write-checks ]; then
  say "check results stored; run again without --write-checks to build with them"
  exit 0
fi

printf '%s\n' "${sources[@]}" "libz-mingw-w64-dev=$(dpkg-query -W -f='${Version}' \
  libz-mingw-w64-dev)" >"$stage/sources.txt"
mv "$stage" "$prefix"
say "ready in $prefix after $(($(date +%s) - started)) s"
echo "$prefix"
