# Installing the world board's server, and its own Debian package, plinx-scoreboard, made by the same CPack
# run as the game's (scripts/package). Included from cmake/install.cmake before CPack.

set(PLINX_SYSTEMD_UNITDIR "lib/systemd/system" CACHE STRING "Where the server's systemd unit goes, under the prefix")
set(PLINX_SCOREBOARD_PROGRAM_PATH "${CMAKE_INSTALL_FULL_BINDIR}/plinx-scoreboard")
configure_file(desktop/plinx-scoreboard.service.in "${CMAKE_BINARY_DIR}/desktop/plinx-scoreboard.service" @ONLY)
configure_file(desktop/plinx-scoreboard.1.in "${CMAKE_BINARY_DIR}/desktop/plinx-scoreboard.1" @ONLY)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/desktop/plinx-scoreboard.1.gz"
  COMMAND ${GZIP_PROGRAM} -9 -n -f -k "${CMAKE_BINARY_DIR}/desktop/plinx-scoreboard.1"
  DEPENDS "${CMAKE_BINARY_DIR}/desktop/plinx-scoreboard.1"
  VERBATIM)
add_custom_target(plinx-scoreboard-manual ALL DEPENDS "${CMAKE_BINARY_DIR}/desktop/plinx-scoreboard.1.gz")

# The server's files are their own component, so the game's package leaves them out.
install(TARGETS plinx-scoreboard RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT scoreboard)
# The prefix is the one the install is run with (cmake --install --prefix), not the one configured.
install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/plinx-scoreboard\" COMMAND_ERROR_IS_FATAL ANY)"
        COMPONENT scoreboard)
install(FILES "${CMAKE_BINARY_DIR}/desktop/plinx-scoreboard.service" DESTINATION "${PLINX_SYSTEMD_UNITDIR}"
        COMPONENT scoreboard)
install(FILES "${CMAKE_BINARY_DIR}/desktop/plinx-scoreboard.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
        COMPONENT scoreboard)
install(FILES desktop/copyright docs/scoreboard.md "${CMAKE_BINARY_DIR}/desktop/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/plinx-scoreboard" COMPONENT scoreboard)

# cpack reads this file for each package it makes; PLINX_PACKAGE=scoreboard in its environment makes the
# server's package instead of the game's.
set(PLINX_SCOREBOARD_SUMMARY "world board server of the Plinx arcade game")
string(JOIN "\n" PLINX_SCOREBOARD_DESCRIPTION
       "plinx-scoreboard keeps a world board of Plinx games that it has verified"
       "itself: it plays each submitted recording again with the game's own rules"
       "and ranks the score that gives, never the score a player claims. Games"
       "start from seeds the server signs, so no one can shop for an easy field."
       ""
       "It serves an HTTP/1.1 and JSON API, keeps its board in SQLite or in a"
       "shared PostgreSQL database, and comes with a sandboxed systemd unit.")
configure_file(cmake/package_choice.cmake.in "${CMAKE_BINARY_DIR}/package_choice.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/package_choice.cmake")
