# Writes the network file IN as a C++ byte array into OUT, so that every
# build, native or cross, carries it without reading anything at run time.
file(READ ${IN} HEX HEX)
string(LENGTH "${HEX}" DIGITS)
math(EXPR SIZE "${DIGITS} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," BYTES "${HEX}")
file(WRITE ${OUT} "// Generated from ${IN}.\n#include <cstddef>\n"
     "extern const unsigned char NnueEmbedded[] = {${BYTES}};\n"
     "extern const size_t NnueEmbeddedSize = ${SIZE};\n")
