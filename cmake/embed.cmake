# Turns a binary file into a C++ source holding its bytes.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "#include <cstddef>\n#include <cstdint>\nnamespace zavrin {\nextern const unsigned char embedded_font_data[] = {${bytes}};\nextern const std::size_t embedded_font_size = ${size};\n}\n")
