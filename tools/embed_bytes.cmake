# Writes a C++ header that holds the bytes of INPUT as the array NAME.
# cmake -DINPUT=file -DOUTPUT=header.h -DNAME=kName -P embed_bytes.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  " bytes "${bytes}")
set(content "// Generated from ${INPUT}; do not edit.\n#pragma once\n\n#include <cstdint>\n\ninline constexpr std::uint8_t ${NAME}[${size}] = {\n  ${bytes}\n};\n")
set(temporary "${OUTPUT}.tmp")
file(WRITE "${temporary}" "${content}")
file(RENAME "${temporary}" "${OUTPUT}")
