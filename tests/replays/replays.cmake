# The recorded-game fixtures, embedded into a test program's sources: included by the native and the
# browser builds of the tests. Sets RECORDED_GAMES_SOURCE.
set(RECORDED_GAMES walk-shift-escape.plr caught-by-baddie.plr clears-level-1.plr bonuses.plr ten-minutes.plr
    played-with-keys.plr)
set(RECORDED_GAME_PATHS "")
foreach(replay IN LISTS RECORDED_GAMES)
  list(APPEND RECORDED_GAME_PATHS "${CMAKE_SOURCE_DIR}/tests/replays/${replay}")
endforeach()
set(RECORDED_GAMES_SOURCE "${CMAKE_BINARY_DIR}/generated/recorded_games.cpp")
add_custom_command(
  OUTPUT "${RECORDED_GAMES_SOURCE}"
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_SOURCE_DIR}/tests/replays "-DFILES=${RECORDED_GAMES}"
          -DHEADER=recorded_games.h -DFUNCTION=recordedGameFiles -DOUTPUT=${RECORDED_GAMES_SOURCE}
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
  DEPENDS ${RECORDED_GAME_PATHS} ${CMAKE_SOURCE_DIR}/cmake/embed_files.cmake
  COMMENT "Embedding the recorded-game fixtures"
  VERBATIM)
