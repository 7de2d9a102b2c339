# Writes the bytes of a file as a C initialiser list, 16 to a line, for a
# table built into the program (the window backend's text font).
# cmake -DIN=file -DOUT=file.inc -P embed.cmake
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT}.tmp "// Made by the build from ${IN}; do not edit.\n${bytes}\n")
file(RENAME ${OUT}.tmp ${OUT})
