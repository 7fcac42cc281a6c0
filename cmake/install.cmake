# Installing Plinx the way Debian's games are laid out, and packing that tree as a .deb and a .tar.gz
# with CPack (scripts/package). Included from the root CMakeLists.txt after the game's targets.

# Who the game is to desktops and software centres.
set(PLINX_APP_ID "io.github.plinx.Plinx")
# The package and the catalogue entry name a web site only when the game has one: no address that a
# stranger could take sends players anywhere.
set(PLINX_WEBSITE "" CACHE STRING "Home page of the game, with its screenshots under screenshots/; empty: none")
set(PLINX_MAINTAINER "" CACHE STRING
    "Maintainer of the package, as \"Name <address>\"; empty: the Plinx developers at an address of nobody's")
if(PLINX_MAINTAINER)
  set(PLINX_PACKAGE_MAINTAINER "${PLINX_MAINTAINER}")
else()
  # Debian's tools want an address; .invalid is reserved never to exist, so nobody can own this one.
  set(PLINX_PACKAGE_MAINTAINER "The Plinx developers <nobody@plinx.invalid>")
endif()
# The day the version in project() was released.
set(PLINX_RELEASE_DATE "2026-12-17")

include(GNUInstallDirs)
# Debian keeps a game's command in /usr/games and its program in /usr/lib/games/<name>.
set(PLINX_INSTALL_LAUNCHERDIR "games" CACHE STRING "Where the plinx command goes, under the prefix")
set(PLINX_INSTALL_PROGRAMDIR "lib/games/plinx" CACHE STRING "Where the program goes, under the prefix")
file(RELATIVE_PATH PLINX_LAUNCHER_TO_PROGRAM "/prefix/${PLINX_INSTALL_LAUNCHERDIR}" "/prefix/${PLINX_INSTALL_PROGRAMDIR}")
set(PLINX_PROGRAM_PATH "${CMAKE_INSTALL_PREFIX}/${PLINX_INSTALL_PROGRAMDIR}/plinx")
set(PLINX_DOC_PATH "${CMAKE_INSTALL_FULL_DOCDIR}")
execute_process(COMMAND date -u -d "${PLINX_RELEASE_DATE} 12:00" -R
                OUTPUT_VARIABLE PLINX_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)

# Pictures of the real game for the catalogue entry, drawn headless at build time.
add_executable(plinx-screenshots tools/screenshots/make_screenshots.cpp)
target_link_libraries(plinx-screenshots PRIVATE plinx-core)
set(PLINX_SCREENSHOTS title.png play.png name-entry.png)
set(screenshot_dir "${CMAKE_BINARY_DIR}/screenshots")
list(TRANSFORM PLINX_SCREENSHOTS PREPEND "${screenshot_dir}/" OUTPUT_VARIABLE screenshot_paths)
add_custom_command(
  OUTPUT ${screenshot_paths}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${screenshot_dir}"
  COMMAND plinx-screenshots "${screenshot_dir}"
  DEPENDS plinx-screenshots
  COMMENT "Drawing the screenshots"
  VERBATIM)

# The desktop files, with the names and paths of this build filled in.
set(desktop_dir "${CMAKE_BINARY_DIR}/desktop")
configure_file(desktop/plinx.sh.in "${desktop_dir}/plinx" @ONLY)
configure_file(desktop/plinx.desktop.in "${desktop_dir}/${PLINX_APP_ID}.desktop" @ONLY)
# The catalogue entry's home page and screenshots, which live on the web site, only when there is one.
set(PLINX_METAINFO_ON_THE_SITE "")
if(PLINX_WEBSITE)
  file(READ desktop/plinx.metainfo.site.xml.in site_parts)
  string(STRIP "${site_parts}" site_parts)
  string(CONFIGURE "  ${site_parts}" PLINX_METAINFO_ON_THE_SITE @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS desktop/plinx.metainfo.site.xml.in)
endif()
configure_file(desktop/plinx.metainfo.xml.in "${desktop_dir}/${PLINX_APP_ID}.metainfo.xml" @ONLY)
configure_file(desktop/plinx.6.in "${desktop_dir}/plinx.6" @ONLY)
configure_file(desktop/plinx.changelog.in "${desktop_dir}/changelog" @ONLY)

# Debian ships manual pages and changelogs compressed, without time stamps.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed "")
foreach(file IN ITEMS plinx.6 changelog)
  add_custom_command(
    OUTPUT "${desktop_dir}/${file}.gz"
    COMMAND ${GZIP_PROGRAM} -9 -n -f -k "${desktop_dir}/${file}"
    DEPENDS "${desktop_dir}/${file}"
    VERBATIM)
  list(APPEND compressed "${desktop_dir}/${file}.gz")
endforeach()
add_custom_target(plinx-desktop-files ALL DEPENDS ${compressed} ${screenshot_paths})

install(TARGETS plinx RUNTIME DESTINATION "${PLINX_INSTALL_PROGRAMDIR}")
# The compiler's version notes are of no use to a player; Debian's packages leave them out.
install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PLINX_INSTALL_PROGRAMDIR}/plinx\"
                COMMAND_ERROR_IS_FATAL ANY)")
install(PROGRAMS "${desktop_dir}/plinx" DESTINATION "${PLINX_INSTALL_LAUNCHERDIR}")
install(FILES "${desktop_dir}/${PLINX_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${desktop_dir}/${PLINX_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(size IN ITEMS 16 32 48 64 128 256)
  install(FILES "desktop/icons/plinx-${size}.png" RENAME "${PLINX_APP_ID}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES desktop/icons/plinx.svg RENAME "${PLINX_APP_ID}.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${desktop_dir}/plinx.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES README.md LICENSE desktop/copyright "${desktop_dir}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES ${screenshot_paths} DESTINATION "${CMAKE_INSTALL_DOCDIR}/screenshots")

# The package: the installed tree under /usr, as a .deb and as a .tar.gz of the same files.
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_NAME "plinx")
set(CPACK_PACKAGE_VENDOR "The Plinx developers")
set(CPACK_PACKAGE_CONTACT "${PLINX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game of a duck collecting eggs on a cracking floor")
# Lines of at most 80 characters, as Debian asks of a package's description.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Plinx is a single-player arcade game. You guide a duck across a field of"
       "floor cells to collect every egg while baddies wander about. Every step"
       "cracks the cell left behind, and a cracked cell can't be entered again;"
       "holding Control with an arrow key shifts the duck's whole row or column"
       "like a ring, carrying cracks, eggs and baddies with it, so a shift can"
       "reopen a closed path."
       ""
       "Webs hold the duck fast, bonuses bring points, power-ups and extra lives,"
       "and the 25 best scores are kept in an enciphered table.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
if(PLINX_WEBSITE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PLINX_WEBSITE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_FILE_NAME "plinx-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
if(TARGET plinx-scoreboard)
  include(cmake/scoreboard_install.cmake)
endif()
include(CPack)
