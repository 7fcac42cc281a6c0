# Writes a C++ source holding the bytes of some files, so that a program reads them without a file system:
# the game's assets (the game reads no file but its own), and the tests' recorded-game fixtures (every build
# of the tests, native, under Wine and under node, checks the very same files).
#   cmake -DDIR=... "-DFILES=a.png;b.ogg" -DHEADER=engine/embedded.h -DFUNCTION=builtInFiles -DOUTPUT=...
#         -P embed_files.cmake
# defines `const std::vector<EmbeddedFile>& FUNCTION()`, declared in HEADER.
get_filename_component(folder "${DIR}" NAME)
set(body "// Generated from ${folder}/ by cmake/embed_files.cmake; do not edit.\n#include \"${HEADER}\"\n\nnamespace {\n")
set(table "")
set(index 0)
foreach(name IN LISTS FILES)
  file(READ "${DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char file${index}[] = {\n${bytes}0};\n")
  string(APPEND table "        {\"${name}\", file${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nconst std::vector<EmbeddedFile>& ${FUNCTION}() {\n    static const std::vector<EmbeddedFile> files = {\n${table}    };\n    return files;\n}\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
