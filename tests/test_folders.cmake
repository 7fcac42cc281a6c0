# The test programs' sources, by folder: each folder of tests/ holds the tests of the builds it is named
# for, and each build lists the folders it runs.
#
#   every_build/   every build: native, Windows and the browser
#   desktop/       the desktop builds, native and Windows: the SDL backend, the PNG writer, a writer killed
#                  mid-save, the desktop's own files; desktop/stb/ too where stb's headers are installed
#   posix/         native and the browser, not Windows: memory read from /proc, pipes, devices and a full
#                  disk planted where the table is kept
#   net/           the desktop builds, native and Windows: the world board's client, and the system's HTTP
#                  client against a server in the test
#   linux/         native only: a save's system calls, watched through the linker's wrappers
#
#   plinx_test_sources(OUT FOLDER...)   sets OUT to every *_test.cpp of the folders
function(plinx_test_sources out)
  set(sources "")
  foreach(folder IN LISTS ARGN)
    file(GLOB folder_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*_test.cpp")
    list(APPEND sources ${folder_sources})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
