# Turns a binary file into a C++ source holding its bytes as {NAME}_data and
# {NAME}_size (NAME defaults to embedded_font).
if(NOT NAME)
  set(NAME embedded_font)
endif()
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "#include <cstddef>\n#include <cstdint>\nnamespace zavrin {\nextern const unsigned char ${NAME}_data[] = {${bytes}};\nextern const std::size_t ${NAME}_size = ${size};\n}\n")
