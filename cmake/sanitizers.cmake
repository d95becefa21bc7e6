# The checked build (scripts/build-sanitized.sh into build/sanitize):
#   AMBROOK_SANITIZE  every target with AddressSanitizer and UBSan, and the target
#                     ambrook_unit_tests: the test executables that run without a display.
#   AMBROOK_FUZZ      the same on clang with libFuzzer's coverage, and the fuzz targets (fuzz/);
#                     the unit tests run unchanged in such a build.
#   AMBROOK_TSAN      every target with ThreadSanitizer instead (scripts/build-sanitized.sh
#                     --thread into build/tsan), for the tests of what runs on several threads.
# A finding of UBSan ends the process, as one of AddressSanitizer does.
option(AMBROOK_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
option(AMBROOK_FUZZ "Build the fuzz targets (clang, libFuzzer, with the sanitizers)" OFF)
option(AMBROOK_TSAN "Build with ThreadSanitizer" OFF)

if(AMBROOK_TSAN AND (AMBROOK_SANITIZE OR AMBROOK_FUZZ))
  message(FATAL_ERROR "AMBROOK_TSAN goes with neither AMBROOK_SANITIZE nor AMBROOK_FUZZ")
endif()
if(AMBROOK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(AMBROOK_SANITIZE OR AMBROOK_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(AMBROOK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "AMBROOK_FUZZ needs clang, e.g. -DCMAKE_CXX_COMPILER=clang++-19")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The executables below `dir` and its subfolders, except in the folders named in ARGN.
function(ambrook_executables_below out dir)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    if(NOT subdir IN_LIST ARGN)
      ambrook_executables_below(below ${subdir} ${ARGN})
      list(APPEND found ${below})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Called once the whole project is read. Left out: the window tests, which need a display, and the
# asset server of the page tests, which need Chromium.
function(ambrook_unit_tests_target)
  ambrook_executables_below(tests ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/window
                            ${PROJECT_SOURCE_DIR}/tests/page)
  add_custom_target(ambrook_unit_tests)
  add_dependencies(ambrook_unit_tests ${tests})
endfunction()

if((AMBROOK_SANITIZE OR AMBROOK_FUZZ) AND AMBROOK_TESTS)
  cmake_language(DEFER CALL ambrook_unit_tests_target)
endif()
