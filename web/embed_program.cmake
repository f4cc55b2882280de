# Writes the web build's program file as C++ data: a stand-in for the program (the page is the
# program), then the issue's archive, whose trailer at the end lets the reader find it.
#   cmake -DARCHIVE=archive.bin -DOUTPUT=program_image.cpp -P embed_program.cmake
file(READ "${ARCHIVE}" hex HEX)
set(stand_in "Skarnvale, read in a web browser: the page is the program; its issue follows.\r\n")
string(HEX "${stand_in}" stand_in_hex)
string(LENGTH "${stand_in_hex}${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${stand_in_hex}${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Made by web/embed_program.cmake from the issue's archive.\n"
  "#include <cstddef>\n"
  "extern const unsigned char kWebProgramImage[];\n"
  "extern const size_t kWebProgramImageSize;\n"
  "const unsigned char kWebProgramImage[] = {${body}};\n"
  "const size_t kWebProgramImageSize = ${bytes};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
