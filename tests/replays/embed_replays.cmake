# Writes a C++ source holding the bytes of the recorded-game fixtures, so that every build of the tests
# (native, under Wine, under node) checks the very same files without reaching for the source tree.
#   cmake -DREPLAYS="a.plr;b.plr" -DREPLAY_DIR=... -DOUTPUT=... -P embed_replays.cmake
set(body "// Generated from tests/replays/ by tests/replays/embed_replays.cmake; do not edit.\n#include \"recorded_games.h\"\n\nnamespace {\n")
set(table "")
set(index 0)
foreach(replay IN LISTS REPLAYS)
  file(READ "${REPLAY_DIR}/${replay}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char replay${index}[] = {\n${bytes}0};\n")
  string(APPEND table "        {\"${replay}\", replay${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nconst std::vector<EmbeddedFile>& recordedGameFiles() {\n    static const std::vector<EmbeddedFile> files = {\n${table}    };\n    return files;\n}\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
