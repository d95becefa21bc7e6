# Writes the lower-case tables of the Unicode Character Database as C++ arrays.
# cmake -DUNICODE_DATA_DIR=dir -DOUTPUT=file.inc -P unicode_case_table.cmake
#
# kLowerMappings: the full lower-case mapping of every character that has one
# (UnicodeData.txt, replaced by the unconditional entries of SpecialCasing.txt),
# sorted by code point. kCasedRanges, kCaseIgnorableRanges: the Cased and
# Case_Ignorable properties (DerivedCoreProperties.txt), for the final-sigma rule.

# Pads a hexadecimal code point to six digits, so that text order is numeric order.
function(pad_hex value out)
  string(LENGTH "${value}" length)
  math(EXPR missing "6 - ${length}")
  string(REPEAT "0" ${missing} zeros)
  set(${out} "${zeros}${value}" PARENT_SCOPE)
endfunction()

# Simple mappings: field 13 of UnicodeData.txt (CMake's regular expressions have no {n}).
string(REPEAT "[^;]*;" 12 skip_fields)
file(STRINGS "${UNICODE_DATA_DIR}/UnicodeData.txt" lines
     REGEX "^[0-9A-F]+;${skip_fields}[0-9A-F]+;")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-F]+);${skip_fields}([0-9A-F]+);" _ "${line}")
  pad_hex("${CMAKE_MATCH_1}" from)
  set(lower_${from} "${CMAKE_MATCH_2}")
  list(APPEND froms "${from}")
endforeach()

# Unconditional full mappings: SpecialCasing.txt lines without a condition field.
file(STRINGS "${UNICODE_DATA_DIR}/SpecialCasing.txt" lines
     REGEX "^[0-9A-F]+; [0-9A-F ]*; [0-9A-F ]*; [0-9A-F ]*; #")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-F]+); ([0-9A-F ]*);" _ "${line}")
  pad_hex("${CMAKE_MATCH_1}" from)
  string(STRIP "${CMAKE_MATCH_2}" to)
  if(to STREQUAL CMAKE_MATCH_1)
    continue()  # maps to itself: no entry, unless UnicodeData gives one
  endif()
  set(lower_${from} "${to}")
  list(APPEND froms "${from}")
endforeach()

list(REMOVE_DUPLICATES froms)
list(SORT froms)
list(LENGTH froms mapping_count)
set(mappings "")
foreach(from IN LISTS froms)
  string(REPLACE " " ", 0x" to "${lower_${from}}")
  string(APPEND mappings "    {0x${from}, {0x${to}}},\n")
endforeach()

# Property ranges of DerivedCoreProperties.txt, sorted by their first code point.
function(property_ranges property out_ranges out_count)
  file(STRINGS "${UNICODE_DATA_DIR}/DerivedCoreProperties.txt" lines
       REGEX "^[0-9A-F.]+ *; ${property} +#")
  set(keys "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([0-9A-F]+)(\\.\\.([0-9A-F]+))?" _ "${line}")
    set(first "${CMAKE_MATCH_1}")
    set(last "${CMAKE_MATCH_3}")
    if(last STREQUAL "")
      set(last "${first}")
    endif()
    pad_hex("${first}" first)
    pad_hex("${last}" last)
    list(APPEND keys "${first}-${last}")
  endforeach()
  list(SORT keys)
  list(LENGTH keys count)
  set(ranges "")
  foreach(key IN LISTS keys)
    string(REPLACE "-" ", 0x" pair "${key}")
    string(APPEND ranges "    {0x${pair}},\n")
  endforeach()
  set(${out_ranges} "${ranges}" PARENT_SCOPE)
  set(${out_count} ${count} PARENT_SCOPE)
endfunction()

property_ranges(Cased cased cased_count)
property_ranges(Case_Ignorable ignorable ignorable_count)

if(mapping_count LESS 1000 OR cased_count LESS 100 OR ignorable_count LESS 100)
  message(FATAL_ERROR "The Unicode data in ${UNICODE_DATA_DIR} looks incomplete")
endif()

set(content "// Generated from the Unicode Character Database by unicode_case_table.cmake; do not edit.
// NOLINTBEGIN
inline constexpr LowerMapping kLowerMappings[${mapping_count}] = {
${mappings}};

inline constexpr CodePointRange kCasedRanges[${cased_count}] = {
${cased}};

inline constexpr CodePointRange kCaseIgnorableRanges[${ignorable_count}] = {
${ignorable}};
// NOLINTEND
")
set(temporary "${OUTPUT}.tmp")
file(WRITE "${temporary}" "${content}")
file(RENAME "${temporary}" "${OUTPUT}")
